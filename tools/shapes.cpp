#include "tools/shapes.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "imageops/gradient.h"
#include "platform/machine.h"
#include "state/state.h"
#include "tools/gradient.h"
#include "tools/pointer.h"
#include "ui/alert.h"
#include "ui/messages.h"
#include "view/picture_window.h"
#include "view/view.h"

namespace tools {
namespace {

enum class Figure { Line, FilledBox, Box, FilledOval, Oval, GradientBox };

platform::Graphics& gfx() { return platform::machine().gfx; }

canvas::Rect window_rect() {
    const canvas::PictureWindow& w = app::state().window;
    return {w.left, w.top, w.left + w.width - 1, w.top + w.height - 1};
}

// A pointer position as every figure sees it: on the grid, constrained
// against the anchor (Line: Shift for the axes and Alt for 45 degrees; the
// others: Alt for squares and circles), inside the picture window.
ui::Point treat(Figure f, ui::Point anchor, ui::Point p) {
    const app::AppState& s = app::state();
    if (s.grid_on)
        p = grid_snap(p, {s.window.left, s.window.top, s.window.left_byte, s.window.top_row, s.picture_width,
                          s.picture_height, s.grid_width, s.grid_height});
    const uint8_t shift = ui::shift_state();
    if (f == Figure::Line)
        p = axis_constraint(anchor, p, shift);
    else if (shift & ui::kAlt)
        p = alt_constraint(anchor, p);
    return clamp(p, window_rect());
}

bool differ_in_both(ui::Point p, ui::Point q) { return p.x != q.x && p.y != q.y; }

void draw_preview(Figure f, ui::Point p, ui::Point q) {
    const ui::PointerHidden hidden;
    switch (f) {
        case Figure::Line:
            gfx().line(p.x, p.y, q.x, q.y);
            break;
        case Figure::FilledBox:
        case Figure::Box:
        case Figure::GradientBox:
            if (differ_in_both(p, q)) gfx().rectangle(p.x, p.y, q.x, q.y);
            break;
        case Figure::FilledOval:
        case Figure::Oval:
            if (differ_in_both(p, q)) toggle_oval_outline(platform::machine().display, p, q);
            break;
    }
}

// The current pattern as the kernel takes it: its 1 bits get the fill
// colour (white), so the table's black bits are turned to 0.
std::array<uint8_t, 8> fetched_pattern() {
    const app::AppState& s = app::state();
    const int k = std::clamp<int>(s.current_pattern, 0, app::kPatternCount - 1);
    std::array<uint8_t, 8> tile{};
    for (size_t i = 0; i < tile.size(); ++i)
        tile[i] = static_cast<uint8_t>(s.patterns[static_cast<size_t>(k) * 8 + i] ^ 0xFF);
    return tile;
}

void set_pattern_fill() {
    const std::array<uint8_t, 8> tile = fetched_pattern();
    gfx().setfillpattern(std::span<const uint8_t, 8>(tile), gfx().getmaxcolor());
}

// The release: the figure in window-relative coordinates, clipped to the
// window. Copy mode and the button's colour are set.
void draw_final(Figure f, ui::Point p, ui::Point q) {
    platform::Graphics& g = gfx();
    const int width = app::state().line_width;
    if (f == Figure::Line) {
        g.setlinestyle(platform::SOLID_LINE, 0, width == 0 ? platform::NORM_WIDTH : width);
        const ui::Point a = view::window_relative(p), b = view::window_relative(q);
        g.line(a.x, a.y, b.x, b.y);
        return;
    }
    if (!differ_in_both(p, q)) return;
    // Width 0 is refused by the kernel and leaves the thin line set.
    g.setlinestyle(platform::SOLID_LINE, 0, width);
    const ui::Point a = view::window_relative(p), b = view::window_relative(q);
    const canvas::Rect r = normalise({a.x, a.y, b.x, b.y});
    switch (f) {
        case Figure::FilledBox:
            set_pattern_fill();
            g.bar(r.x1, r.y1, r.x2, r.y2);
            [[fallthrough]];
        case Figure::Box:
            if (width != 0) g.rectangle(r.x1, r.y1, r.x2, r.y2);
            break;
        case Figure::FilledOval:
        case Figure::Oval: {
            const int cx = r.x1 + (r.x2 - r.x1) / 2, cy = r.y1 + (r.y2 - r.y1) / 2;
            const int rx = (r.x2 - r.x1) / 2, ry = (r.y2 - r.y1) / 2;
            if (f == Figure::FilledOval) {
                set_pattern_fill();
                g.fillellipse(cx, cy, rx, ry);
            }
            if (width != 0) g.ellipse(cx, cy, 0, 360, rx, ry);
            break;
        }
        default:
            break;
    }
}

void gradient_final(ui::Point p, ui::Point q) {
    if (!differ_in_both(p, q)) return;
    platform::Graphics& g = gfx();
    const int width = app::state().line_width;
    g.setlinestyle(platform::SOLID_LINE, 0, width);
    const canvas::Rect r = normalise({p.x, p.y, q.x, q.y});

    ui::busy_pointer();
    if (std::optional<canvas::ImageBlock> block = imageops::make_gradient(r, gradient_settings())) {
        const ui::PointerHidden hidden;
        const bool ctrl = (ui::shift_state() & ui::kCtrl) != 0;
        canvas::put(platform::machine().display, r.x1, r.y1, *block,
                    ctrl ? canvas::RasterOp::And : canvas::RasterOp::Copy);
    } else {
        ui::report_error(ui::kErrAllocatingMemory);
    }
    ui::arrow_pointer();

    if (width == 0) return;
    view::set_window_viewport();
    const ui::Point a = view::window_relative({static_cast<int16_t>(r.x1), static_cast<int16_t>(r.y1)});
    const ui::Point b = view::window_relative({static_cast<int16_t>(r.x2), static_cast<int16_t>(r.y2)});
    {
        const ui::PointerHidden hidden;
        g.rectangle(a.x, a.y, b.x, b.y);
    }
    view::restore_viewport();
}

void run_figure(Figure f, ui::Point press, uint8_t buttons) {
    view::write_back_if_dirty();
    platform::Graphics& g = gfx();
    g.setlinestyle(platform::SOLID_LINE, 0, platform::NORM_WIDTH);
    g.setcolor(g.getmaxcolor());
    g.setwritemode(platform::XOR_PUT);
    const ui::Point p = clamp(press, window_rect());

    // The rubber band: drawn, left while the treated point stays, drawn again to erase.
    ui::Point raw;
    uint8_t held = ui::poll_mouse(raw);
    ui::Point q = treat(f, p, raw);
    while (held) {
        draw_preview(f, p, q);
        ui::Point next = q;
        do {
            held = ui::poll_mouse(raw);
            if (held) next = treat(f, p, raw);
        } while (held && next == q);
        draw_preview(f, p, q);
        q = next;
    }
    q = treat(f, p, raw);

    g.setcolor((buttons & ui::kLeftButton) ? 0 : g.getmaxcolor());
    g.setwritemode(platform::COPY_PUT);
    if (f == Figure::GradientBox) {
        gradient_final(p, q);
    } else {
        view::set_window_viewport();
        {
            const ui::PointerHidden hidden;
            draw_final(f, p, q);
        }
        view::restore_viewport();
    }
    app::state().window_dirty = true;
}

}  // namespace

void line_tool(ui::Point press, uint8_t buttons) { run_figure(Figure::Line, press, buttons); }
void filled_box_tool(ui::Point press, uint8_t buttons) { run_figure(Figure::FilledBox, press, buttons); }
void box_tool(ui::Point press, uint8_t buttons) { run_figure(Figure::Box, press, buttons); }
void filled_oval_tool(ui::Point press, uint8_t buttons) { run_figure(Figure::FilledOval, press, buttons); }
void oval_tool(ui::Point press, uint8_t buttons) { run_figure(Figure::Oval, press, buttons); }
void gradient_box_tool(ui::Point press, uint8_t buttons) { run_figure(Figure::GradientBox, press, buttons); }

void toggle_oval_outline(platform::Display& display, ui::Point p, ui::Point q) {
    const int x1 = std::min(p.x, q.x), x2 = std::max(p.x, q.x);
    const int y1 = std::min(p.y, q.y), y2 = std::max(p.y, q.y);
    const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    // Corners lie on the display, so the radii stay far inside what the
    // 32-bit decision terms (about 8 * rx^2 * ry) can hold.
    const int32_t rx = std::clamp((x2 - x1 + 1) / 2, 1, 400), ry = std::clamp((y2 - y1 + 1) / 2, 1, 400);
    const int32_t rx2 = rx * rx, ry2 = ry * ry;

    const ui::PointerHidden hidden;
    const auto toggle = [&](int x, int y) {
        if (display.inside(x, y)) display.row(y)[x >> 3] ^= static_cast<uint8_t>(0x80 >> (x & 7));
    };
    // Each point of the quadrant once into all four; the points on the axes
    // have only two images, and inverting one twice would erase it.
    const auto mirror = [&](int32_t x, int32_t y) {
        toggle(cx + x, cy + y);
        if (x != 0) toggle(cx - x, cy + y);
        if (y != 0) toggle(cx + x, cy - y);
        if (x != 0 && y != 0) toggle(cx - x, cy - y);
    };

    // Midpoint method, decisions scaled by 4: d = 4 F(midpoint) with
    // F(x, y) = ry^2 x^2 + rx^2 y^2 - rx^2 ry^2.
    int32_t x = 0, y = ry;
    int32_t d = 4 * ry2 - 4 * rx2 * ry + rx2;  // 4 F(1, ry - 1/2)
    while (ry2 * x < rx2 * y) {                // slope flatter than -1
        mirror(x, y);
        if (d < 0) {
            d += 4 * ry2 * (2 * x + 3);
        } else {
            d += 4 * ry2 * (2 * x + 3) - 8 * rx2 * (y - 1);
            --y;
        }
        ++x;
    }
    d += -ry2 * (4 * x + 3) - rx2 * (4 * y - 3);  // now 4 F(x + 1/2, y - 1)
    while (y >= 0) {
        mirror(x, y);
        if (d > 0) {
            d += 4 * rx2 * (3 - 2 * y);
        } else {
            d += 4 * rx2 * (3 - 2 * y) + 8 * ry2 * (x + 1);
            ++x;
        }
        --y;
    }
}

}  // namespace tools
