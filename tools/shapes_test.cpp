#include "tools/shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "platform/test_machine.h"
#include "resources/image_memory.h"
#include "state/state.h"
#include "state/tables.h"
#include "tools/gradient.h"
#include "view/view.h"

namespace {

using Handler = void (*)(ui::Point, uint8_t);
using Pixels = std::set<std::pair<int, int>>;

// The picture window of a 200 x 100 picture: (88, 16)-(287, 115).
constexpr int kLeft = 88, kTop = 16, kRight = 287, kBottom = 115;

class Shapes : public ::testing::Test {
protected:
    void SetUp() override {
        app::reset_state();
        tools::reset_gradient_settings();
        app::AppState& s = app::state();
        s.picture_width = 200;
        s.picture_height = 100;
        res::choose_image_memory(1);
        ASSERT_TRUE(res::allocate_image_memory(25u * 100u, 25, 100, 0, 0));
        const std::vector<uint8_t> white(25, 0xFF);
        for (int r = 0; r < 100; ++r) res::store_row(white, r);
        s.row_buffer = platform::HeapBlock::allocate(50);
        for (auto& icon : s.tool_icons) icon = canvas::ImageBlock::create(32, 32, 0x0F);
        s.patterns = app::default_patterns();
        s.picture_open = true;
        view::layout(0);
        ASSERT_EQ(s.window.left, kLeft);
        ASSERT_EQ(s.window.width, 200);
    }
    void TearDown() override { res::release_image_memory(); }

    // Press at `from` with the button already down, move to `to` (after the
    // modifier lines in `before`), release there. The closing wait lets the
    // handler finish; the next drag's first polls spend it.
    void drag(Handler h, ui::Point from, ui::Point to, uint8_t button = ui::kLeftButton,
              const std::string& before = "") {
        platform::MouseDriver& m = tm.machine().mouse;
        m.x = from.x;
        m.y = from.y;
        m.buttons = button;
        const std::string which = button == ui::kLeftButton ? "left" : "right";
        tm.queue(before + "move " + std::to_string(to.x) + " " + std::to_string(to.y) + "\nup " + which + "\nwait 100000\n");
        h(from, button);
    }

    // The black pixels of the picture window.
    Pixels black() {
        Pixels out;
        for (int y = kTop; y <= kBottom; ++y)
            for (int x = kLeft; x <= kRight; ++x)
                if (!tm.display().pixel(x, y)) out.insert({x, y});
        return out;
    }
    void fill_window(bool white) {
        for (int y = kTop; y <= kBottom; ++y)
            for (int x = kLeft; x <= kRight; ++x) tm.display().set_pixel(x, y, white);
    }

    platform::TestMachine tm;
};

// The pixels of a frame `half` pixels either side of the sides of r, inside the window.
Pixels frame(canvas::Rect r, int half) {
    Pixels out;
    for (int y = r.y1 - half; y <= r.y2 + half; ++y)
        for (int x = r.x1 - half; x <= r.x2 + half; ++x) {
            const bool inner = x > r.x1 + half && x < r.x2 - half && y > r.y1 + half && y < r.y2 - half;
            if (!inner && x >= kLeft && x <= kRight && y >= kTop && y <= kBottom) out.insert({x, y});
        }
    return out;
}

TEST_F(Shapes, BoxDrawsItsOutlineAndNothingElse) {
    const struct {
        int16_t line_width;
        Pixels want;
    } cases[] = {{1, frame({110, 30, 150, 60}, 0)}, {3, frame({110, 30, 150, 60}, 1)}, {0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line_width);
        fill_window(true);
        app::state().line_width = c.line_width;
        app::state().window_dirty = false;
        drag(tools::box_tool, {150, 60}, {110, 30});  // corners in either order
        EXPECT_EQ(black(), c.want);
        EXPECT_TRUE(app::state().window_dirty);
    }
}

TEST_F(Shapes, RightButtonDrawsWhiteAndThickOutlinesAreClippedAtTheWindowEdge) {
    fill_window(false);
    app::state().line_width = 3;
    drag(tools::box_tool, {120, 40}, {600, 400}, ui::kRightButton);  // clamped to (287, 115)
    Pixels want_black;
    const Pixels white = frame({120, 40, kRight, kBottom}, 1);
    for (int y = kTop; y <= kBottom; ++y)
        for (int x = kLeft; x <= kRight; ++x)
            if (!white.count({x, y})) want_black.insert({x, y});
    EXPECT_EQ(black(), want_black);
    // The frame drawn one pixel outside the window stays black.
    for (int y = 40; y <= kBottom + 1; ++y) EXPECT_FALSE(tm.display().pixel(kRight + 1, y)) << y;
    for (int x = 120; x <= kRight + 1; ++x) EXPECT_FALSE(tm.display().pixel(x, kBottom + 1)) << x;
}

TEST_F(Shapes, FilledBoxTakesThePatternAnchoredToTheScreen) {
    app::state().current_pattern = 3;  // 88 00 20 00 88 00 00 00
    const uint8_t* tile = &app::state().patterns[3 * 8];
    const canvas::Rect r{101, 29, 141, 53};
    const struct {
        int16_t line_width;
        uint8_t button;
    } cases[] = {{0, ui::kLeftButton}, {1, ui::kLeftButton}, {1, ui::kRightButton}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.line_width << " " << int{c.button});
        fill_window(true);
        app::state().line_width = c.line_width;
        drag(tools::filled_box_tool, {101, 29}, {141, 53}, c.button);
        for (int y = kTop; y <= kBottom; ++y)
            for (int x = kLeft; x <= kRight; ++x) {
                const bool inside = x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
                const bool edge = inside && (x == r.x1 || x == r.x2 || y == r.y1 || y == r.y2);
                bool want_black = inside && (tile[y & 7] & (0x80 >> (x & 7)));
                if (edge && c.line_width != 0) want_black = c.button == ui::kLeftButton;
                ASSERT_EQ(!tm.display().pixel(x, y), want_black) << x << "," << y;
            }
    }
}

TEST_F(Shapes, OvalsKeepToTheTruncatedHalfSize) {
    const struct {
        Handler tool;
        ui::Point from, to;
        canvas::Rect bounds;  // of the black pixels
    } cases[] = {
        // 20 pixels wide and high: radius 9 from centre 109, one short on the right and bottom.
        {tools::oval_tool, {100, 30}, {119, 49}, {100, 30, 118, 48}},
        {tools::oval_tool, {120, 50}, {100, 30}, {100, 30, 120, 50}},  // 21 pixels: the whole box
        {tools::filled_oval_tool, {100, 30}, {119, 49}, {100, 30, 118, 48}},
    };
    for (const auto& c : cases) {
        fill_window(true);
        app::state().current_pattern = 37;  // all black: the fill shows the interior
        drag(c.tool, c.from, c.to);
        canvas::Rect got{9999, 9999, -1, -1};
        for (auto [x, y] : black()) {
            got.x1 = std::min(got.x1, x), got.y1 = std::min(got.y1, y);
            got.x2 = std::max(got.x2, x), got.y2 = std::max(got.y2, y);
        }
        EXPECT_EQ(got.x1, c.bounds.x1);
        EXPECT_EQ(got.y1, c.bounds.y1);
        EXPECT_EQ(got.x2, c.bounds.x2);
        EXPECT_EQ(got.y2, c.bounds.y2);
        if (c.tool == tools::filled_oval_tool) {
            EXPECT_FALSE(tm.display().pixel(109, 39)) << "the centre is filled";
        } else {
            EXPECT_TRUE(tm.display().pixel(110, 40)) << "an outline only";
        }
    }
}

TEST_F(Shapes, ConstraintsFromTheKeyboard) {
    Pixels diagonal, horizontal, vertical;
    for (int i = 0; i <= 40; ++i) diagonal.insert({100 + i, 30 + i});
    for (int x = 100; x <= 150; ++x) horizontal.insert({x, 30});
    for (int y = 30; y <= 60; ++y) vertical.insert({100, y});
    const struct {
        const char* hold;
        Handler tool;
        ui::Point to;
        Pixels want;
    } cases[] = {
        {"alt", tools::line_tool, {140, 50}, diagonal},  // 40 across, 20 down: 45 degrees on the larger
        {"lshift", tools::line_tool, {150, 60}, horizontal},
        {"rshift", tools::line_tool, {150, 60}, vertical},
        {"alt", tools::box_tool, {130, 45}, frame({100, 30, 130, 60}, 0)},  // a square on the larger drag
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hold);
        fill_window(true);
        drag(c.tool, {100, 30}, c.to, ui::kLeftButton, std::string("hold ") + c.hold + "\n");
        EXPECT_EQ(black(), c.want);
        tm.queue(std::string("free ") + c.hold + "\n");
    }
}

TEST_F(Shapes, PressAndReleaseAtOnePoint) {
    app::state().line_width = 0;  // even so Line draws
    const struct {
        Handler tool;
        bool point;
    } cases[] = {{tools::line_tool, true},         {tools::box_tool, false},  {tools::filled_box_tool, false},
                 {tools::oval_tool, false},        {tools::filled_oval_tool, false},
                 {tools::gradient_box_tool, false}};
    for (const auto& c : cases) {
        fill_window(true);
        drag(c.tool, {150, 50}, {150, 50});
        const Pixels want = c.point ? Pixels{{150, 50}} : Pixels{};
        EXPECT_EQ(black(), want);
    }
}

TEST_F(Shapes, PressesOutsideTheWindowAreClampedIntoIt) {
    fill_window(true);
    drag(tools::line_tool, {84, 12}, {84, 50});  // on the click area's margin
    Pixels want;
    for (int y = kTop; y <= 50; ++y) want.insert({kLeft, y});
    EXPECT_EQ(black(), want);
}

TEST_F(Shapes, OvalPreviewIsItsOwnUndo) {
    // A screen of mixed bytes, and ellipses in the open, at the screen's edge and past it.
    for (size_t i = 0; i < tm.display().mem.size(); ++i) tm.display().mem[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::vector<uint8_t> before = tm.display().mem;
    const struct {
        ui::Point p, q;
    } cases[] = {{{100, 30}, {119, 49}}, {{300, 200}, {301, 201}}, {{0, 0}, {40, 400}}, {{600, 440}, {639, 479}},
                 {{10, 10}, {630, 470}}};
    for (const auto& c : cases) {
        tools::toggle_oval_outline(tm.display(), c.p, c.q);
        ASSERT_NE(tm.display().mem, before);
        tools::toggle_oval_outline(tm.display(), c.q, c.p);
        ASSERT_EQ(tm.display().mem, before);
    }
}

TEST_F(Shapes, OvalPreviewIsASymmetricOutlineThroughTheFourExtremes) {
    fill_window(true);
    // Corners (100, 30)-(120, 44): centre (110, 37), radii 10 and 7.
    tools::toggle_oval_outline(tm.display(), {100, 30}, {120, 44});
    const Pixels got = black();
    for (auto p : {std::pair{120, 37}, {100, 37}, {110, 44}, {110, 30}}) EXPECT_TRUE(got.count(p)) << p.first;
    for (auto [x, y] : got) {
        EXPECT_TRUE(got.count({220 - x, y}) && got.count({x, 74 - y})) << x << "," << y;
        EXPECT_TRUE(x >= 100 && x <= 120 && y >= 30 && y <= 44) << x << "," << y;
    }
    // Every column and every row of the outline's span has a point: no gaps.
    for (int x = 100; x <= 120; ++x) {
        bool any = false;
        for (int y = 30; y <= 44; ++y) any |= got.count({x, y}) != 0;
        EXPECT_TRUE(any) << x;
    }
}

// The threshold of the ordered-dither matrix at (x mod 8, y mod 8), as a closed form.
int bayer(int row, int col) {
    int v = 0;
    for (int k = 0; k < 3; ++k)
        v |= ((((row ^ col) >> k) & 1) << (2 * (2 - k) + 1)) | (((row >> k) & 1) << (2 * (2 - k)));
    return v;
}

TEST_F(Shapes, GradientBoxPutsTheRampAndOutlinesIt) {
    // 64 x 12 of ramp at (100, 30); thin outline on the rectangle's sides.
    for (bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl);
        fill_window(true);
        for (int y = 30; y < 36; ++y)
            for (int x = 100; x < 164; ++x) tm.display().set_pixel(x, y, false);  // black above the middle
        drag(tools::gradient_box_tool, {100, 30}, {164, 42}, ui::kLeftButton, ctrl ? "hold ctrl\n" : "");
        for (int y = 30; y <= 42; ++y)
            for (int x = 100; x <= 164; ++x) {
                const bool edge = x == 100 || x == 164 || y == 30 || y == 42;
                bool want_white = bayer((x - 100) % 8, (y - 30) % 8) < x - 100;
                if (ctrl && y < 36) want_white = false;  // only the ramp's black lands
                if (edge) want_white = false;
                ASSERT_EQ(tm.display().pixel(x, y), want_white) << x << "," << y;
            }
        if (ctrl) tm.queue("free ctrl\n");
    }
}

TEST_F(Shapes, GradientBoxWithoutMemoryStillOutlines) {
    fill_window(true);
    platform::HeapBudget& heap = tm.machine().heap;
    // Too little for the ramp's block of 604 bytes, and so for the alert's
    // saved background (3 284) too: the alert gives way to its beep.
    heap.set_size(heap.taken() + 100);
    platform::MouseDriver& m = tm.machine().mouse;
    m.x = 100, m.y = 30, m.buttons = ui::kLeftButton;
    tm.queue("move 180 90\nup left\nwait 100000\n");
    tools::gradient_box_tool({100, 30}, ui::kLeftButton);
    EXPECT_EQ(black(), frame({100, 30, 180, 90}, 0)) << "no ramp; the outline all the same";
    const auto& log = tm.host().log_lines();
    EXPECT_NE(std::find(log.begin(), log.end(), "beep 220 5"), log.end()) << "the alert could not open";
}

}  // namespace
