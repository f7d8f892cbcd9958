// The Magnify tool: a press in the picture window opens the "Magnify"
// dialog, which shows a 40 x 40 area of the window four times enlarged and
// at actual size. The left button sets pixels black, the right white; the
// scroll bars move the area around the window. Ok puts the edited window on
// the screen, Cancel leaves the screen as it was.
//
// Coordinates: the area lives in a working copy of the window's bytes; its
// place is a byte column hv (so it always starts on an 8-pixel boundary of
// the window) and a row vv.
#pragma once

#include <cstdint>

#include "canvas/render.h"
#include "ui/input.h"

namespace tools {

inline constexpr int kMagnifySide = 40;  // the area's largest width and height
inline constexpr int kMagnifyZoom = 4;   // screen pixels per pixel in the grid

struct MagnifyArea {
    int hv = 0, vv = 0;  // byte column and row of the window
    int w = 0, h = 0;    // pixels
    bool operator==(const MagnifyArea&) const = default;
};

// Where the first area of a press at `press` (screen pixels) lies: at the
// first byte boundary at or right of the press, moved back to end one pixel
// short of the window's right and bottom edges when it would reach them,
// and shrunk in a window less than 41 pixels across. It never passes the
// window.
MagnifyArea place_magnify_area(const canvas::PictureWindow& window, ui::Point press);

// The tool handler (the dispatcher has written the window back).
void magnify_tool(ui::Point press, uint8_t buttons);

}  // namespace tools
