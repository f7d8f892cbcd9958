// The pointer helpers every tool uses: grid snap, the Shift/Alt constraints,
// clamping and the small rectangle helpers. Points are screen pixels.
#pragma once

#include <cstdint>

#include "canvas/image_block.h"
#include "ui/input.h"

namespace tools {

// What grid snap needs to know of the picture window and the view.
struct SnapGeometry {
    int origin_x = 88, origin_y = 16;  // the picture window's top-left on screen
    int left_byte = 0, top_row = 0;    // the view origin
    int picture_width = 640, picture_height = 480;
    int grid_width = 8, grid_height = 8;  // never 0
};

// The point moved to the nearest grid line in picture coordinates (the
// larger on a tie); x stays inside the picture, y may reach its height.
ui::Point grid_snap(ui::Point p, const SnapGeometry& g);

// Left Shift: horizontal from the anchor; right Shift: vertical; Alt: 45
// degrees. `shift` is the keyboard shift state.
ui::Point axis_constraint(ui::Point anchor, ui::Point p, uint8_t shift);
// The 45-degree rule alone (squares and circles).
ui::Point alt_constraint(ui::Point anchor, ui::Point p);

ui::Point clamp(ui::Point p, const canvas::Rect& r);
// Shifts r into the bounds without changing its size.
canvas::Rect keep_inside(canvas::Rect r, const canvas::Rect& bounds);
canvas::Rect normalise(canvas::Rect r);
bool non_degenerate(const canvas::Rect& r);
canvas::Rect offset(canvas::Rect r, int dx, int dy);

}  // namespace tools
