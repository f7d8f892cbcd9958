// What the brush and pattern editors share: their magnified cells and
// frames, the row of push buttons, the polling loop that knows which mouse
// button made a press, and a drag over the cells of a grid.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <utility>

#include "ui/dialog.h"

namespace editors {

// A solid bar, black (`black`) or white, pointer hidden.
void fill_cell(int x1, int y1, int x2, int y2, bool black);
// A black rectangle one pixel wide, pointer hidden.
void frame(int x1, int y1, int x2, int y2);
// The bar filled with an 8 x 8 pattern (1 = black) and framed in black.
void pattern_box(const ui::Rect& r, std::span<const uint8_t, 8> pattern);

// Push buttons side by side from (x, y), each 8 pixels right of the one
// before, in creation order (Enter presses the first, Esc the second).
void push_button_row(ui::Dialog& d, int x, int y, std::initializer_list<std::pair<ui::PushButton*, int>> buttons);

// The dialog loop with the buttons of each press: the shared keys, then a
// mouse poll; a press goes to on_press until it answers Close.
void run_editor(ui::Dialog& d, const std::function<ui::Step(uint16_t flags, ui::Point p, uint8_t buttons)>& on_press);

// From a press inside `grid` until every button is up: `visit(x, y)` for
// each cell of side `cell` (of `cells` a row) the pointer enters inside the
// grid, also the cells a quick move passes over between two polls (on the
// straight line between them, into or out of the grid too).
void track_cells(const ui::Rect& grid, int cell, int cells, ui::Point press,
                 const std::function<void(int x, int y)>& visit);

}  // namespace editors
