#include "canvas/line_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;

Points steps(int x0, int y0, int x1, int y1) {
    Points out;
    canvas::line_steps(x0, y0, x1, y1, [&](int x, int y) { out.emplace_back(x, y); });
    return out;
}

TEST(LineSteps, OneStepAlongTheMajorAxisTheMinorFollowingTheError) {
    const struct {
        const char* what;
        int x0, y0, x1, y1;
        Points want;
    } cases[] = {
        {"one point", 3, 4, 3, 4, {}},
        {"along a row", 0, 0, 3, 0, {{1, 0}, {2, 0}, {3, 0}}},
        {"up a column", 5, 5, 5, 2, {{5, 4}, {5, 3}, {5, 2}}},
        {"one diagonal step", 0, 0, 1, 1, {{1, 1}}},
        // Error from 4 / 2 = 2, +2 a step: past 4 at the second and fourth.
        {"4 across, 2 down", 0, 0, 4, 2, {{1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"right to left, up", 4, 2, 0, 0, {{3, 2}, {2, 1}, {1, 1}, {0, 0}}},
        // Error from 1, +1 a step: past 3 only at the last.
        {"steep", 0, 0, -1, 3, {{0, 1}, {0, 2}, {-1, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(steps(c.x0, c.y0, c.x1, c.y1), c.want);
    }
}

// However far apart the ends, every point touches the one before and the
// line ends at its end, in as many steps as the major delta.
TEST(LineSteps, EveryPointTouchesTheOneBeforeAndTheLastIsTheEnd) {
    for (int x1 = -9; x1 <= 9; ++x1)
        for (int y1 = -9; y1 <= 9; ++y1) {
            SCOPED_TRACE(std::to_string(x1) + "," + std::to_string(y1));
            const Points p = steps(0, 0, x1, y1);
            ASSERT_EQ(p.size(), size_t(std::max(std::abs(x1), std::abs(y1))));
            std::pair<int, int> before{0, 0};
            for (const auto& q : p) {
                EXPECT_LE(std::abs(q.first - before.first), 1);
                EXPECT_LE(std::abs(q.second - before.second), 1);
                EXPECT_NE(q, before);
                before = q;
            }
            EXPECT_EQ(before, std::make_pair(x1, y1));
        }
}

}  // namespace
