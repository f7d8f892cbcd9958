// The points of a straight line, one step at a time: how a brush stroke
// reaches every pixel, and a magnified grid every cell, between two
// successive pointer positions however far apart the polls found them.
#pragma once

#include <cstdlib>

namespace canvas {

// Calls visit(x, y) at each point of the line from (x0, y0), not included,
// to (x1, y1), included: one step along the major axis at a time, the minor
// axis following the running error (half the major delta to start), so
// each point touches the one before (sideways or diagonally) and the last is
// the end point. Nothing when the two points are one.
template <typename Visit>
void line_steps(int x0, int y0, int x1, int y1, Visit&& visit) {
    const int dx = x1 - x0, dy = y1 - y0;
    const bool x_major = std::abs(dx) >= std::abs(dy);
    const int major = x_major ? std::abs(dx) : std::abs(dy);
    const int minor = x_major ? std::abs(dy) : std::abs(dx);
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    int x = x0, y = y0;
    int error = major / 2;
    for (int i = 1; i <= major; ++i) {
        if (x_major)
            x += sx;
        else
            y += sy;
        error += minor;
        if (error > major) {
            error -= major;
            if (x_major)
                y += sy;
            else
                x += sx;
        }
        // A one-step diagonal never lets the error pass the major delta;
        // the line must still end at its end point.
        if (i == major) {
            x = x1;
            y = y1;
        }
        visit(x, y);
    }
}

}  // namespace canvas
