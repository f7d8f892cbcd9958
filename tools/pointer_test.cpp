#include "tools/pointer.h"

#include <gtest/gtest.h>

namespace {

using ui::Point;

TEST(GridSnap, NearestLineWithTheTieAndEdgeRules) {
    // Windowed window at (88, 16), view at the picture's top-left: screen = picture + (88, 16).
    tools::SnapGeometry g;
    g.picture_width = 64;
    g.picture_height = 40;
    const struct {
        Point picture;
        Point want;
    } cases[] = {
        {{4, 0}, {8, 0}},     // a tie goes to the larger line
        {{3, 0}, {0, 0}},
        {{13, 11}, {16, 8}},
        {{61, 0}, {56, 0}},   // 64 is the picture width: pulled back
        {{0, 37}, {0, 40}},   // 40 is the picture height: kept
        {{0, 45}, {0, 40}},   // past the height: the lower line
        {{-3, -3}, {0, 0}},
        {{-12, 0}, {0, 0}},   // nearest is -8, negative: the next line up
    };
    for (const auto& c : cases) {
        const Point screen{static_cast<int16_t>(c.picture.x + 88), static_cast<int16_t>(c.picture.y + 16)};
        const Point got = tools::grid_snap(screen, g);
        EXPECT_EQ(got.x - 88, c.want.x) << "x " << c.picture.x;
        EXPECT_EQ(got.y - 16, c.want.y) << "y " << c.picture.y;
    }
}

TEST(GridSnap, WorksInPictureCoordinatesOfTheView) {
    // Full screen (0, 12), view at byte 3 (pixel 24) and row 5; grid 10 x 6.
    tools::SnapGeometry g{0, 12, 3, 5, 640, 480, 10, 6};
    // Screen (7, 20) is picture (31, 13): x -> 30, y -> 12; back on screen (6, 19).
    EXPECT_EQ(tools::grid_snap({7, 20}, g), (Point{6, 19}));
    g.grid_width = 0;  // never divides by zero
    EXPECT_EQ(tools::grid_snap({7, 20}, g).x, 7);
}

TEST(Constraints, ShiftAndAltInEveryQuadrant) {
    const Point a{100, 100};
    const struct {
        Point p;
        uint8_t shift;
        Point want;
    } cases[] = {
        {{130, 90}, ui::kLeftShift, {130, 100}},
        {{130, 90}, ui::kRightShift, {100, 90}},
        {{130, 90}, ui::kLeftShift | ui::kAlt, {130, 100}},  // the first rule wins
        {{130, 90}, 0, {130, 90}},
        {{130, 90}, ui::kAlt, {130, 70}},    // flat, up and right
        {{110, 60}, ui::kAlt, {140, 60}},    // steep, up and right
        {{70, 110}, ui::kAlt, {70, 130}},    // flat, down and left
        {{95, 140}, ui::kAlt, {60, 140}},    // steep, down and left
        {{60, 80}, ui::kAlt, {60, 60}},      // flat, up and left
        {{120, 150}, ui::kAlt, {150, 150}},  // steep, down and right
        {{100, 100}, ui::kAlt, {100, 100}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tools::axis_constraint(a, c.p, c.shift), c.want) << c.p.x << "," << c.p.y << " shift " << int(c.shift);
    }
}

TEST(Rectangles, ClampKeepInsideNormaliseOffset) {
    const canvas::Rect b{88, 16, 623, 463};
    EXPECT_EQ(tools::clamp({80, 500}, b), (Point{88, 463}));
    EXPECT_EQ(tools::clamp({88, 16}, b), (Point{88, 16}));
    const canvas::Rect r = tools::keep_inside({80, 460, 100, 470}, b);
    EXPECT_EQ(r.x1, 88);
    EXPECT_EQ(r.x2, 108);
    EXPECT_EQ(r.y1, 453);
    EXPECT_EQ(r.y2, 463);
    const canvas::Rect n = tools::normalise({30, 40, 10, 20});
    EXPECT_EQ(n.x1, 10);
    EXPECT_EQ(n.y2, 40);
    EXPECT_FALSE(tools::non_degenerate({5, 5, 5, 9}));
    EXPECT_FALSE(tools::non_degenerate({5, 5, 9, 5}));
    EXPECT_TRUE(tools::non_degenerate({5, 5, 6, 6}));
    const canvas::Rect o = tools::offset({1, 2, 3, 4}, 10, -2);
    EXPECT_EQ(o.x1, 11);
    EXPECT_EQ(o.y2, 2);
}

}  // namespace
