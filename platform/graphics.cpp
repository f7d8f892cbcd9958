#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

// Coordinate spaces: the public calls take viewport-relative pixels; the
// Target below turns them into absolute screen pixels, where the clip
// rectangle, the display bytes and the fill pattern's alignment all live.
// Whole runs of a row (bars, horizontal sides, ellipse interiors) are
// written a byte at a time with edge masks; only slanted lines and curves
// are plotted pixel by pixel.

namespace platform {

namespace {

enum class Op { Copy, Xor };

// The display as seen through the current viewport.
class Target {
  public:
    Target(Display& d, const ViewPort& v) : d_(d), ox_(v.left), oy_(v.top) {
        x1_ = d.width - 1;
        y1_ = d.height - 1;
        if (v.clip) {
            x0_ = std::max(x0_, v.left);
            y0_ = std::max(y0_, v.top);
            x1_ = std::min(x1_, v.right);
            y1_ = std::min(y1_, v.bottom);
        }
    }

    // One pixel at viewport-relative (x, y): white (copy) or inverted (xor
    // with white); xor with black is no change and never gets here.
    void plot(int x, int y, bool white, Op op) {
        x += ox_;
        y += oy_;
        if (x < x0_ || x > x1_ || y < y0_ || y > y1_) return;
        uint8_t& b = d_.row(y)[x >> 3];
        const auto m = static_cast<uint8_t>(0x80 >> (x & 7));
        if (op == Op::Xor) {
            b ^= m;
        } else {
            b = white ? static_cast<uint8_t>(b | m) : static_cast<uint8_t>(b & ~m);
        }
    }

    // Viewport-relative run xa..xb (in either order) of row y: each pixel
    // takes (copy) or is xored with the bit of `value` for its absolute
    // column, so a pattern byte lines up with x & 7 by construction.
    void run(int y, int xa, int xb, uint8_t value, Op op) {
        if (xa > xb) std::swap(xa, xb);
        y += oy_;
        xa = std::max(xa + ox_, x0_);
        xb = std::min(xb + ox_, x1_);
        if (y < y0_ || y > y1_ || xa > xb) return;
        uint8_t* row = d_.row(y);
        const int first = xa >> 3, last = xb >> 3;
        const auto lead = static_cast<uint8_t>(0xFF >> (xa & 7));
        const auto tail = static_cast<uint8_t>(0xFF << (7 - (xb & 7)));
        if (first == last) {
            apply(row[first], static_cast<uint8_t>(lead & tail), value, op);
            return;
        }
        apply(row[first], lead, value, op);
        for (int i = first + 1; i < last; ++i) apply(row[i], 0xFF, value, op);
        apply(row[last], tail, value, op);
    }

  private:
    static void apply(uint8_t& b, uint8_t mask, uint8_t value, Op op) {
        if (op == Op::Xor) {
            b = static_cast<uint8_t>(b ^ (value & mask));
        } else {
            b = static_cast<uint8_t>((b & ~mask) | (value & mask));
        }
    }

    Display& d_;
    int ox_, oy_;
    int x0_ = 0, y0_ = 0, x1_, y1_;
};

uint8_t ink(int colour) {
    return colour != 0 ? 0xFF : 0x00;
}

// Radii beyond the 16-bit coordinate range mean nothing on a screen; the
// bound keeps the outline arithmetic exact.
int radius(int r) {
    return std::min(r < 0 ? -std::max(r, -0x7FFF) : r, 0x7FFF);
}

// The fill's byte for absolute screen row y: its bits are the pixels of the
// byte columns, which start at multiples of 8 and so match x & 7.
uint8_t fill_byte(int style, int colour, const std::array<uint8_t, 8>& pattern, int y) {
    switch (style) {
        case SOLID_FILL:
            return ink(colour);
        case USER_FILL:
            return static_cast<uint8_t>(pattern[y & 7] & ink(colour));
        default:
            return 0x00;  // EMPTY_FILL: the background
    }
}

// Calls plot(x, y) for every pixel of the line from (x1, y1) to (x2, y2),
// each once. The line is always walked towards increasing major coordinate,
// so both directions give the same pixels. `half` is 0 for a thin line and
// 1 for a thick one: the pixels across the major axis are added.
template <class Plot>
void trace_line(int x1, int y1, int x2, int y2, int half, Plot&& plot) {
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    if (dx >= dy) {
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int sy = y2 >= y1 ? 1 : -1;
        int err = 2 * dy - dx;
        for (int x = x1, y = y1; x <= x2; ++x) {
            for (int k = -half; k <= half; ++k) plot(x, y + k);
            if (err > 0) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
        }
    } else {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int sx = x2 >= x1 ? 1 : -1;
        int err = 2 * dx - dy;
        for (int y = y1, x = x1; y <= y2; ++y) {
            for (int k = -half; k <= half; ++k) plot(x + k, y);
            if (err > 0) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
        }
    }
}

// round(r * sqrt(1 - t^2 / s^2)) for 0 <= t <= s, s > 0: the other
// coordinate of the ellipse x^2 / s^2 + y^2 / r^2 = 1 at t, rounded half up,
// in exact integers (64 bits suffice for 16-bit radii).
int rounded_height(int t, int s, int r) {
    const int64_t s2 = int64_t{s} * s, left = 4 * (int64_t{r} * r) * (s2 - int64_t{t} * t);
    // The largest k with k = 0 or height >= k - 1/2, i.e. left >= s^2 (2k - 1)^2.
    const auto fits = [&](int64_t k) { return k == 0 || left >= s2 * (2 * k - 1) * (2 * k - 1); };
    const double u = static_cast<double>(t) / s;
    int k = static_cast<int>(std::lround(r * std::sqrt(std::max(0.0, 1.0 - u * u))));
    k = std::clamp(k, 0, r);
    while (k < r && fits(k + 1)) ++k;
    while (!fits(k)) --k;
    return k;
}

// The outline of the ellipse with radii rx, ry >= 0 in the quadrant x >= 0,
// y >= 0: every column's pixel nearest the curve and every row's, so both
// axes are treated alike (a very flat ellipse is the transpose of a very tall
// one), the outline is 8-connected, and it reaches exactly (rx, 0) and
// (0, ry). emit(x, y) once for each pixel.
template <class Emit>
void ellipse_quadrant(int rx, int ry, Emit&& emit) {
    if (rx == 0 || ry == 0) {
        for (int y = 0; y <= ry; ++y) emit(0, y);
        for (int x = 1; x <= rx; ++x) emit(x, 0);
        return;
    }
    for (int x = 0; x <= rx; ++x) emit(x, rounded_height(x, rx, ry));
    for (int y = 0; y <= ry; ++y) {
        const int x = rounded_height(y, ry, rx);
        if (rounded_height(x, rx, ry) != y) emit(x, y);
    }
}

// For each row 0..ry of the quadrant outline, its leftmost and rightmost x.
struct RowExtent {
    int first, last;
};
std::vector<RowExtent> outline_rows(int rx, int ry) {
    std::vector<RowExtent> rows(static_cast<size_t>(ry) + 1, RowExtent{rx, 0});
    ellipse_quadrant(rx, ry, [&](int x, int y) {
        rows[y].first = std::min(rows[y].first, x);
        rows[y].last = std::max(rows[y].last, x);
    });
    return rows;
}

// Which parameter angles (degrees, counter-clockwise from three o'clock)
// an arc from stangle to endangle covers, and whether a pixel of the ellipse
// with radii rx, ry lies on it.
class Arc {
  public:
    Arc(int stangle, int endangle, int rx, int ry) : rx_(rx), ry_(ry) {
        full_ = endangle - stangle >= 360;
        start_ = wrap(stangle);
        end_ = wrap(endangle);
    }
    bool full() const { return full_; }
    // (dx, dy): offset from the centre, y downwards as on the screen.
    bool covers(int dx, int dy) const {
        if (full_) return true;
        // Parameter angle t of x = rx cos t, y = ry sin t (y up).
        const double up = -static_cast<double>(dy), right = dx;
        const double t =
            rx_ == 0 || ry_ == 0 ? std::atan2(up, right) : std::atan2(up * rx_, right * ry_);
        double deg = t * (180.0 / 3.14159265358979323846);
        if (deg < 0) deg += 360.0;
        if (start_ <= end_) return deg >= start_ && deg <= end_;
        return deg >= start_ || deg <= end_;
    }

  private:
    static int wrap(int a) { return ((a % 360) + 360) % 360; }
    int rx_, ry_;
    bool full_;
    int start_, end_;
};

}  // namespace

void Graphics::initgraph(DisplayKind kind) {
    if (geometry_of(kind).width == 0 && adapter_ != DisplayKind::None) {
        result_ = grInvalidDriver;
        return;
    }
    if (adapter_ == DisplayKind::None || kind != adapter_) {
        result_ = grNotDetected;
        return;
    }
    display_.reset(kind);
    active_ = true;
    result_ = grOk;
    state_.colour = getmaxcolor();
    state_.write_mode = COPY_PUT;
    state_.thickness = NORM_WIDTH;
    state_.fill_style = SOLID_FILL;
    state_.fill_colour = getmaxcolor();
    state_.fill_pattern.fill(0xFF);
    state_.view = ViewPort{0, 0, getmaxx(), getmaxy(), true};
}

int Graphics::graphresult() {
    return std::exchange(result_, grOk);
}

void Graphics::closegraph() {
    active_ = false;
}

void Graphics::setlinestyle(int /*style*/, unsigned /*pattern*/, int thickness) {
    if (thickness != NORM_WIDTH && thickness != THICK_WIDTH) {
        result_ = grError;
        return;
    }
    state_.thickness = thickness;
}

void Graphics::setfillstyle(int style, int colour) {
    if (style != EMPTY_FILL && style != SOLID_FILL && style != USER_FILL) {
        result_ = grError;
        return;
    }
    state_.fill_style = style;
    state_.fill_colour = colour;
}

void Graphics::setfillpattern(std::span<const uint8_t, 8> pattern, int colour) {
    std::copy(pattern.begin(), pattern.end(), state_.fill_pattern.begin());
    state_.fill_style = USER_FILL;
    state_.fill_colour = colour;
}

void Graphics::setviewport(int left, int top, int right, int bottom, bool clip) {
    if (left < 0 || top < 0 || right > getmaxx() || bottom > getmaxy() || left > right ||
        top > bottom) {
        result_ = grError;
        return;
    }
    state_.view = ViewPort{left, top, right, bottom, clip};
}

void Graphics::putpixel(int x, int y, int colour) {
    Target(display_, state_.view).plot(x, y, colour != 0, Op::Copy);
}

void Graphics::line(int x1, int y1, int x2, int y2) {
    const Op op = state_.write_mode == XOR_PUT ? Op::Xor : Op::Copy;
    if (op == Op::Xor && state_.colour == 0) return;
    Target t(display_, state_.view);
    const int half = state_.thickness == THICK_WIDTH ? 1 : 0;
    if (y1 == y2) {
        for (int k = -half; k <= half; ++k) t.run(y1 + k, x1, x2, ink(state_.colour), op);
        return;
    }
    if (x1 == x2) {
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
            t.run(y, x1 - half, x1 + half, ink(state_.colour), op);
        }
        return;
    }
    trace_line(x1, y1, x2, y2, half, [&](int x, int y) { t.plot(x, y, state_.colour != 0, op); });
}

void Graphics::rectangle(int left, int top, int right, int bottom) {
    const Op op = state_.write_mode == XOR_PUT ? Op::Xor : Op::Copy;
    if (op == Op::Xor && state_.colour == 0) return;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    Target t(display_, state_.view);
    const int h = state_.thickness == THICK_WIDTH ? 1 : 0;
    const uint8_t v = ink(state_.colour);
    // Row by row, each pixel of the frame in exactly one run: the top and
    // bottom bands are whole rows of the frame, the rows between hold the
    // left and right sides, merged when they touch.
    for (int y = top - h; y <= bottom + h; ++y) {
        if (y <= top + h || y >= bottom - h) {
            t.run(y, left - h, right + h, v, op);
        } else if (right - h <= left + h + 1) {
            t.run(y, left - h, right + h, v, op);
        } else {
            t.run(y, left - h, left + h, v, op);
            t.run(y, right - h, right + h, v, op);
        }
    }
}

void Graphics::drawpoly(std::span<const Point16> points) {
    if (points.empty()) return;
    if (points.size() == 1) {
        line(points[0].x, points[0].y, points[0].x, points[0].y);
        return;
    }
    if (state_.write_mode != XOR_PUT) {
        for (size_t i = 1; i < points.size(); ++i) {
            line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
        }
        return;
    }
    if (state_.colour == 0) return;
    // In XOR a joint (or a crossing) shared by two segments must be inverted
    // once, not twice: gather the pixels of the whole figure first.
    const int half = state_.thickness == THICK_WIDTH ? 1 : 0;
    std::vector<std::pair<int, int>> pixels;
    for (size_t i = 1; i < points.size(); ++i) {
        trace_line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, half,
                   [&](int x, int y) { pixels.emplace_back(y, x); });
    }
    std::sort(pixels.begin(), pixels.end());
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    Target t(display_, state_.view);
    for (auto [y, x] : pixels) t.plot(x, y, true, Op::Xor);
}

void Graphics::bar(int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    Target t(display_, state_.view);
    for (int y = top; y <= bottom; ++y) {
        t.run(y, left, right, fill_byte(state_.fill_style, state_.fill_colour, state_.fill_pattern, y + state_.view.top),
              Op::Copy);
    }
}

void Graphics::ellipse(int x, int y, int stangle, int endangle, int xradius, int yradius) {
    const int rx = radius(xradius), ry = radius(yradius);
    const Arc arc(stangle, endangle, rx, ry);
    const bool white = state_.colour != 0;
    Target t(display_, state_.view);
    if (state_.thickness != THICK_WIDTH) {
        ellipse_quadrant(rx, ry, [&](int px, int py) {
            for (int sy : {1, -1}) {
                if (sy < 0 && py == 0) continue;
                for (int sx : {1, -1}) {
                    if (sx < 0 && px == 0) continue;
                    if (arc.covers(sx * px, sy * py))
                        t.plot(x + sx * px, y + sy * py, white, Op::Copy);
                }
            }
        });
        return;
    }
    // Thick: the band between the outlines one pixel outside and one inside,
    // both included: rows of the outer outline's reach, less what lies
    // strictly inside the inner one.
    const std::vector<RowExtent> outer = outline_rows(rx + 1, ry + 1);
    const std::vector<RowExtent> inner =
        rx >= 1 && ry >= 1 ? outline_rows(rx - 1, ry - 1) : std::vector<RowExtent>{};
    for (int dy = -(ry + 1); dy <= ry + 1; ++dy) {
        const size_t row = static_cast<size_t>(std::abs(dy));
        const int reach = outer[row].last;
        const int hole = row < inner.size() ? inner[row].first : 0;  // |dx| < hole is inside
        if (arc.full()) {
            if (hole == 0) {
                t.run(y + dy, x - reach, x + reach, ink(state_.colour), Op::Copy);
            } else {
                t.run(y + dy, x - reach, x - hole, ink(state_.colour), Op::Copy);
                t.run(y + dy, x + hole, x + reach, ink(state_.colour), Op::Copy);
            }
            continue;
        }
        for (int dx = -reach; dx <= reach; ++dx) {
            if (std::abs(dx) >= hole && arc.covers(dx, dy)) t.plot(x + dx, y + dy, white, Op::Copy);
        }
    }
}

void Graphics::fillellipse(int x, int y, int xradius, int yradius) {
    const int rx = radius(xradius), ry = radius(yradius);
    // The fill of each row reaches the outline's outermost pixel on it.
    const std::vector<RowExtent> rows = outline_rows(rx, ry);
    Target t(display_, state_.view);
    for (int dy = -ry; dy <= ry; ++dy) {
        const int reach = rows[static_cast<size_t>(std::abs(dy))].last;
        t.run(y + dy, x - reach, x + reach,
              fill_byte(state_.fill_style, state_.fill_colour, state_.fill_pattern, y + dy + state_.view.top), Op::Copy);
    }
    ellipse(x, y, 0, 360, rx, ry);
}

}  // namespace platform
