/*
 * Draws the cells, frames and button rows of the shape editors and turns mouse polling into calls
 * to them. run_editor passes each press to the editor's handler and acts on the step it returns; a
 * handler may call track_cells, which takes over the polling until the buttons are up.
 */
#include "editors/editor_grid.h"

#include <algorithm>
#include <array>
#include <cstdlib>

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
    const auto cell_of = [&](ui::Point p) {
        return std::pair{std::min((p.x - grid.left) / cell, cells - 1), std::min((p.y - grid.top) / cell, cells - 1)};
    };
    ui::Point p = press;
    bool was_inside = false;
    std::pair<int, int> last{};
    for (;;) {
        if (ui::point_in(grid, p)) {
            const auto now = cell_of(p);
            // A quick move skips cells between two polls: they are entered too.
            const int steps = was_inside ? std::max(std::abs(now.first - last.first), std::abs(now.second - last.second)) : 0;
            for (int i = steps > 0 ? 1 : 0; i <= steps; ++i) {
                const int x = steps ? last.first + (now.first - last.first) * i / steps : now.first;
                const int y = steps ? last.second + (now.second - last.second) * i / steps : now.second;
                visit(x, y);
            }
            last = now;
            was_inside = true;
        } else {
            // No line is drawn from the exit to the point of return: the next cell inside starts
            // afresh.
            was_inside = false;
        }
        ui::Point next;
        uint8_t held;
        // Waits until the pointer moves or the buttons come up; the position at release is not
        // visited.
        do held = ui::poll_mouse(next);
        while (held && next == p);
        if (!held) return;
        p = next;
    }
}

}  // namespace editors
