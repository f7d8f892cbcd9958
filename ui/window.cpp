/*
 * Draws the toolkit's boxes, lines, text and images on the display, and keeps dialog windows that
 * put back what they covered. Work takes two paths: figures go through the graphics kernel under a
 * ToolkitPen, while inversion, text, images and saved areas work on the display directly. Both run
 * with the pointer hidden, so that it neither ends up in a saved area nor gets drawn over.
 */
#include "ui/window.h"

#include <algorithm>

#include "canvas/screen.h"
#include "platform/machine.h"

namespace ui {
namespace {

int16_t s16(int v) { return static_cast<int16_t>(v); }

platform::Graphics& gfx() { return platform::machine().gfx; }
platform::Display& display() { return platform::machine().display; }

}  // namespace

// The old state is captured in the initializer, before the body replaces it. Guards may nest: an
// inner one saves and restores the outer one's settings.
ToolkitPen::ToolkitPen() : saved_(gfx().drawing_state()) {
    platform::DrawingState pen;
    pen.colour = 0;
    pen.fill_colour = gfx().getmaxcolor();
    pen.view = {0, 0, gfx().getmaxx(), gfx().getmaxy(), true};
    gfx().set_drawing_state(pen);
}

ToolkitPen::~ToolkitPen() { gfx().set_drawing_state(saved_); }

Rect make_rect(int left, int top, int right, int bottom) { return {s16(left), s16(top), s16(right), s16(bottom)}; }

bool point_in(const Rect& r, Point p) { return r.left < p.x && p.x < r.right && r.top < p.y && p.y < r.bottom; }

Rect label_rect(std::string_view label, int x, int y) {
    return make_rect(x, y, x + 8 * static_cast<int>(label.size()) + 16, y + 15);
}

void invert_rect(const Rect& r) {
    platform::Display& d = display();
    const int left = std::max<int>(r.left, 0), right = std::min<int>(r.right, d.width - 1);
    const int top = std::max<int>(r.top, 0), bottom = std::min<int>(r.bottom, d.height - 1);
    // An area wholly off the screen ends here; past this point left and right are not negative,
    // which the shifts below rely on.
    if (left > right || top > bottom) return;
    const PointerHidden hidden;
    const int first = left / 8, last = right / 8;
    // The masks cut the end bytes to the rectangle. For left = 10 and right = 13 both ends are
    // byte 1: 0x3F and 0xFC combine to 0x3C, which is pixels 10 to 13.
    const auto first_mask = static_cast<uint8_t>(0xFF >> (left % 8));
    const auto last_mask = static_cast<uint8_t>(0xFF << (7 - right % 8));
    for (int y = top; y <= bottom; ++y) {
        uint8_t* row = d.row(y);
        for (int k = first; k <= last; ++k) {
            uint8_t m = 0xFF;
            if (k == first) m &= first_mask;
            if (k == last) m &= last_mask;
            row[k] ^= m;
        }
    }
}

void draw_text(int x, int y, std::string_view text, uint16_t mask) {
    const PointerHidden hidden;
    // Text starts on a byte boundary, so x is rounded down to a multiple of 8: 13 becomes 8.
    canvas::draw_text(display(), x & ~7, y, text, mask);
}

void fill_white(const Rect& r) {
    const PointerHidden hidden;
    const ToolkitPen pen;
    gfx().bar(r.left, r.top, r.right, r.bottom);
}

void framed_box(const Rect& r) {
    fill_white(r);
    const PointerHidden hidden;
    const ToolkitPen pen;
    gfx().rectangle(r.left, r.top, r.right, r.bottom);
}

void draw_line(int x1, int y1, int x2, int y2, int colour) {
    const PointerHidden hidden;
    const ToolkitPen pen;
    // The colour must follow the guard, whose constructor sets black.
    gfx().setcolor(colour);
    gfx().line(x1, y1, x2, y2);
}

void put_image(int x, int y, const canvas::ImageBlock& image, canvas::RasterOp op) {
    const PointerHidden hidden;
    canvas::put(display(), x, y, image, op);
}

bool Window::open(const Rect& r) {
    // An earlier window's background has to return to the screen before the new area is saved.
    close();
    rect_ = r;
    saved_area_ = make_rect(r.left - 1, r.top - 1, r.right + 5, r.bottom + 5);
    // save_area keeps the rows above its bottom edge: one more takes row bottom + 5.
    const canvas::Rect area{saved_area_.left, saved_area_.top, saved_area_.right, saved_area_.bottom + 1};
    charge_ = platform::HeapBlock::allocate(canvas::area_size(
        {saved_area_.left, saved_area_.top, saved_area_.right, saved_area_.bottom}));
    if (!charge_) return false;
    {
        const PointerHidden hidden;
        saved_ = canvas::save_area(display(), area);
    }
    if (!saved_) {
        charge_.reset();
        return false;
    }
    framed_box(make_rect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1));
    const PointerHidden hidden;
    const ToolkitPen pen;
    gfx().setlinestyle(platform::SOLID_LINE, 0, platform::THICK_WIDTH);
    gfx().line(r.right + 2, r.top + 4, r.right + 2, r.bottom + 3);
    gfx().line(r.left + 4, r.bottom + 2, r.right, r.bottom + 2);
    return true;
}

void Window::close() {
    if (!saved_) return;
    {
        const PointerHidden hidden;
        canvas::restore_area(display(), saved_area_.left, saved_area_.top, *saved_);
    }
    // Emptying saved_ marks the window closed, so a second close, or the destructor's, does
    // nothing.
    saved_.reset();
    charge_.reset();
}

}  // namespace ui
