// Dialog windows and the screen primitives the toolkit draws with.
//
// Rectangles are screen pixels. Two rules hold everywhere in the toolkit:
// a point is in a rectangle only strictly inside it (on an edge is outside),
// and inverting a rectangle flips it with both edges included.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "canvas/image_block.h"
#include "platform/graphics.h"
#include "platform/heap.h"
#include "ui/input.h"

namespace ui {

struct Rect {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};

inline constexpr uint16_t kEnabled = 0xFFFF;   // mask word of an enabled control: black text
inline constexpr uint16_t kDisabled = 0xAA55;  // grey text, and the control does not react

Rect make_rect(int left, int top, int right, int bottom);
// Strict on all four sides.
bool point_in(const Rect& r, Point p);
// The standard push-button size for a label at (x, y): (x, y, x + 8 * length + 16, y + 15).
Rect label_rect(std::string_view label, int x, int y);

// The kernel's settings for the toolkit's own figures, for the guard's
// lifetime: black, copy mode, thin solid lines, solid white fill, the whole
// screen. A tool's line width or viewport never reaches a frame; what was
// set before comes back afterwards.
class ToolkitPen {
public:
    ToolkitPen();
    ~ToolkitPen();
    ToolkitPen(const ToolkitPen&) = delete;
    ToolkitPen& operator=(const ToolkitPen&) = delete;

private:
    platform::DrawingState saved_;
};

// Screen primitives; each hides the pointer while it works.
void invert_rect(const Rect& r);
void draw_text(int x, int y, std::string_view text, uint16_t mask = kEnabled);
// White inside, black one-pixel frame on the outline.
void framed_box(const Rect& r);
void fill_white(const Rect& r);
void draw_line(int x1, int y1, int x2, int y2, int colour);
void put_image(int x, int y, const canvas::ImageBlock& image, canvas::RasterOp op);

// A dialog window: a white box with a black frame and a three-pixel
// shadow; what it covers is saved when it opens and put back when it closes
// (also when the record is destroyed without a close).
class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window() { close(); }

    // Saves the area (left - 1, top - 1) to (right + 5, bottom + 5), charged
    // to the heap, and draws the box. False, with nothing drawn, when the
    // saved area cannot be had.
    bool open(const Rect& r);
    void close();
    bool is_open() const { return saved_.has_value(); }
    const Rect& rect() const { return rect_; }

private:
    Rect rect_;
    Rect saved_area_;
    std::optional<canvas::ImageBlock> saved_;
    std::optional<platform::HeapBlock> charge_;  // the saved area's bytes on the heap
};

}  // namespace ui
