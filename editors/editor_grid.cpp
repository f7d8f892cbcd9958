#include "editors/editor_grid.h"

#include <algorithm>
#include <array>

#include "canvas/line_steps.h"
#include "platform/machine.h"
#include "ui/messages.h"

namespace editors {
namespace {

platform::Graphics& gfx() { return platform::machine().gfx; }

}  // namespace

void fill_cell(int x1, int y1, int x2, int y2, bool black) {
    const ui::PointerHidden hidden;
    const ui::ToolkitPen pen;
    // Colour 0 is black and the highest colour white; both corners belong to the bar.
    gfx().setfillstyle(platform::SOLID_FILL, black ? 0 : gfx().getmaxcolor());
    gfx().bar(x1, y1, x2, y2);
}

void frame(int x1, int y1, int x2, int y2) {
    const ui::PointerHidden hidden;
    const ui::ToolkitPen pen;
    gfx().rectangle(x1, y1, x2, y2);
}

void pattern_box(const ui::Rect& r, std::span<const uint8_t, 8> pattern) {
    // The kernel draws a pattern's 1 bits in the fill colour, white here:
    // handed over complemented, the pattern's own 1 bits come out black.
    std::array<uint8_t, 8> tile{};
    for (size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<uint8_t>(~pattern[i]);
    const ui::PointerHidden hidden;
    const ui::ToolkitPen pen;
    gfx().setfillpattern(tile, gfx().getmaxcolor());
    gfx().bar(r.left, r.top, r.right, r.bottom);
    gfx().rectangle(r.left, r.top, r.right, r.bottom);
}

void push_button_row(ui::Dialog& d, int x, int y, std::initializer_list<std::pair<ui::PushButton*, int>> buttons) {
    for (const auto& [b, msg] : buttons) {
        // The rectangle must be set before `create`, which is given no position. The next button
        // starts from its right edge.
        b->rect = ui::label_rect(ui::message(msg), x, y);
        ui::create(d, *b, ui::message(msg));
        x = b->rect.right + 8;
    }
}

void run_editor(ui::Dialog& d, const std::function<ui::Step(uint16_t flags, ui::Point p, uint8_t buttons)>& on_press) {
    for (;;) {
        ui::dialog_keys(d);
        ui::Point p;
        const uint8_t buttons = ui::poll_mouse(p);
        // Nothing here waits for a release: a handler that returns with the button still down is
        // called again at the next poll.
        if (buttons == 0) continue;
        const ui::Step step = on_press(ui::hit_test(p, d), p, buttons);
        if (step == ui::Step::Close) return;
        if (step == ui::Step::Beep) ui::error_beep();
    }
}

void track_cells(const ui::Rect& grid, int cell, int cells, ui::Point press,
                 const std::function<void(int x, int y)>& visit) {
    // The cell under a position, also outside the grid (rounded down); the
    // grid's last pixel column and row belong to its last cells.
    const auto cell_of = [&](ui::Point p) {
        const auto floor_div = [](int a, int b) { return a >= 0 ? a / b : -((b - 1 - a) / b); };
        int x = floor_div(p.x - grid.left, cell), y = floor_div(p.y - grid.top, cell);
        if (ui::point_in(grid, p)) x = std::min(x, cells - 1), y = std::min(y, cells - 1);
        return std::pair{x, y};
    };
    const auto visit_inside = [&](int x, int y) {
        if (x >= 0 && x < cells && y >= 0 && y < cells) visit(x, y);
    };
    // Between two polls a quick move passes over cells: those on the line
    // between the two positions inside the grid are entered too, also when
    // the move leaves the grid or comes back into it.
    ui::Point p = press;
    auto last = cell_of(p);
    visit_inside(last.first, last.second);
    for (;;) {
        ui::Point next;
        uint8_t held;
        do held = ui::poll_mouse(next);
        while (held && next == p);
        if (!held) return;
        p = next;
        const auto now = cell_of(p);
        canvas::line_steps(last.first, last.second, now.first, now.second, visit_inside);
        last = now;
    }
}

}  // namespace editors
