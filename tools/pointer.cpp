/*
 * Moves points and rectangles by plain integer arithmetic: each function takes its input, returns
 * a new value and keeps no state, so calls can be chained in the order a tool needs.
 */
#include "tools/pointer.h"

#include <algorithm>
#include <cstdlib>

namespace tools {
namespace {

int16_t s16(int v) { return static_cast<int16_t>(v); }

// The grid line nearest v: of g and g + step the nearer, the larger on a tie.
int nearest_line(int v, int step) {
    // With step 8, 4 is as near to 0 as to 8 and gives 8; -12 gives -8, which grid_snap then lifts
    // to 0.
    const int g = (v / step) * step;  // truncates toward zero
    return std::abs(v - (g + step)) <= std::abs(v - g) ? g + step : g;
}

// Zero counts as positive, so a level Alt drag bends downward.
int sign(int v) { return v < 0 ? -1 : 1; }

}  // namespace

ui::Point grid_snap(ui::Point p, const SnapGeometry& g) {
    const int gw = std::max(1, g.grid_width), gh = std::max(1, g.grid_height);
    // The view starts on a byte column, eight pixels each: left_byte 3 and a point 7 pixels into
    // the window give 31.
    const int px = 8 * g.left_byte + (p.x - g.origin_x);
    const int py = (p.y - g.origin_y) + g.top_row;

    int x = nearest_line(px, gw);
    const int x_low = (px / gw) * gw;
    if (x < 0) x = x_low + gw;
    if (x >= g.picture_width) x = x_low;

    int y = nearest_line(py, gh);
    const int y_low = (py / gh) * gh;
    if (y < 0) y = y_low + gh;
    if (y > g.picture_height) y = y_low;

    return {s16(x + g.origin_x - 8 * g.left_byte), s16(y + g.origin_y - g.top_row)};
}

ui::Point alt_constraint(ui::Point a, ui::Point p) {
    const int dx = p.x - a.x, dy = p.y - a.y;
    // The longer distance wins and the shorter axis keeps its direction: from (100, 100), (130,
    // 90) becomes (130, 70).
    if (std::abs(dx) > std::abs(dy)) return {s16(a.x + dx), s16(a.y + std::abs(dx) * sign(dy))};
    return {s16(a.x + std::abs(dy) * sign(dx)), s16(a.y + dy)};
}

ui::Point axis_constraint(ui::Point a, ui::Point p, uint8_t shift) {
    if (shift & ui::kLeftShift) return {p.x, a.y};
    if (shift & ui::kRightShift) return {a.x, p.y};
    if (shift & ui::kAlt) return alt_constraint(a, p);
    return p;
}

ui::Point clamp(ui::Point p, const canvas::Rect& r) {
    return {s16(std::max(r.x1, std::min<int>(p.x, r.x2))), s16(std::max(r.y1, std::min<int>(p.y, r.y2)))};
}

// The right and bottom edges are tested last, so a rectangle larger than the bounds lines up with
// those and sticks out at the left or top.
canvas::Rect keep_inside(canvas::Rect r, const canvas::Rect& b) {
    if (r.x1 < b.x1) r = offset(r, b.x1 - r.x1, 0);
    if (r.x2 > b.x2) r = offset(r, b.x2 - r.x2, 0);
    if (r.y1 < b.y1) r = offset(r, 0, b.y1 - r.y1);
    if (r.y2 > b.y2) r = offset(r, 0, b.y2 - r.y2);
    return r;
}

canvas::Rect normalise(canvas::Rect r) {
    if (r.x1 > r.x2) std::swap(r.x1, r.x2);
    if (r.y1 > r.y2) std::swap(r.y1, r.y2);
    return r;
}

bool non_degenerate(const canvas::Rect& r) { return r.x1 != r.x2 && r.y1 != r.y2; }

canvas::Rect offset(canvas::Rect r, int dx, int dy) { return {r.x1 + dx, r.y1 + dy, r.x2 + dx, r.y2 + dy}; }

}  // namespace tools
