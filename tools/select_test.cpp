/*
 * Tests the selection tools end to end on a simulated machine, from button presses and keys to the
 * pixels left on the display. open_picture builds a fresh machine with a known picture and
 * snapshots its display in before; press and strike feed scripted input to a handler; expect_moved
 * then works out the expected display from that snapshot and compares pixel by pixel. The
 * selection record and the hook are global, so a test that uses the screen calls open_picture
 * first to clear what the last case left. Other tests call lasso_mask and lasso_capacity directly.
 */
#include "tools/select.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/test_machine.h"
#include "resources/image_memory.h"
#include "state/config_block.h"
#include "state/state.h"
#include "tools/selection.h"
#include "view/view.h"

namespace {

using Handler = void (*)(ui::Point, uint8_t);
using Inside = std::function<bool(int x, int y)>;  // relative to the selection's box

struct HookCall {
    bool active, has_mask;
};
std::vector<HookCall> g_calls;
void record(bool active, bool has_mask) { g_calls.push_back({active, has_mask}); }

// A picture with black and white in every row and column, no two rows alike.
bool picture_white(int x, int y) { return (x * x + 3 * y + x * y) % 3 != 0; }

ui::Point pt(int x, int y) { return {static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

class SelectTest : public ::testing::Test {
protected:
    void SetUp() override { tools::set_edit_items_hook(record); }
    void TearDown() override {
        tools::set_edit_items_hook(nullptr);
        // Runs while machine_ still exists, since the fixture's members are destroyed after
        // TearDown; an active selection holds a charge on that machine's heap.
        tools::selection() = {};
        res::release_image_memory();
    }

    // A 400 x 300 picture in conventional image memory, windowed at (88, 16).
    void open_picture() {
        res::release_image_memory();
        tools::selection() = {};
        g_calls.clear();
        machine_.reset();
        machine_.emplace();
        app::reset_state();
        app::AppState& s = app::state();
        s.picture_width = 400;
        s.picture_height = 300;
        s.processor_class = 86;
        app::config() = app::shipped_config();
        res::choose_image_memory(1);
        ASSERT_TRUE(res::allocate_image_memory(uint32_t{s.row_length()} * 300u, s.row_length(), 300, 0, 0));
        for (int r = 0; r < 300; ++r) {
            std::vector<uint8_t> row(s.row_length(), 0);
            // Pixels are packed eight to a byte with the leftmost in the top bit: x = 10 sets 0x20
            // in byte 1, and x = 399 reaches byte 49.
            for (int x = 0; x < 400; ++x)
                if (picture_white(x, r)) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
            res::store_row(row, r);
        }
        s.row_buffer = platform::HeapBlock::allocate(2u * s.row_length());
        for (auto& icon : s.tool_icons) icon = canvas::ImageBlock::create(32, 32, 0x0F);
        s.picture_open = true;
        view::layout(0);
        const canvas::PictureWindow& w = s.window;
        window = {w.left, w.top, w.left + w.width - 1, w.top + w.height - 1};
        // Taken after the layout and before a tool runs, because expect_moved derives its expected
        // pixels from this picture.
        before.emplace(tm().display());
    }

    // Lets the rest of the previous step's script play out.
    void settle() {
        while (tm().host().pending_actions() > 0) ui::read_buttons();
    }

    // Queues a keystroke and polls until the keyboard has it.
    void strike(const std::string& key) {
        settle();
        tm().queue("key " + key + "\nwait 20\n");
        // Polling the buttons is what plays the script. The limit of 50 polls lets a key that
        // never arrives fail the test's checks instead of hanging it.
        for (int i = 0; i < 50 && !ui::peek_key(); ++i) ui::read_buttons();
    }

    // A left press at p, held as the handler starts; `script` moves and lets go.
    void press(Handler handler, ui::Point p, const std::string& script) {
        // Leftover actions, such as the wait after the last release, must be gone before the
        // pointer and button are set directly, or they would mix with the new script.
        settle();
        tm().machine().pointer_moved(p.x, p.y);
        tm().machine().button_changed(0, true);
        // Queued before the handler is called, since press can do nothing more until the handler
        // returns; the script therefore has to include the release.
        tm().queue(script + "\nwait 20\n");
        handler(p, ui::kLeftButton);
    }

    // Rectangle select from p to q, left Shift held at the release when `copy`.
    void select_rect(ui::Point p, ui::Point q, bool copy) {
        const std::string to = "move " + std::to_string(q.x) + " " + std::to_string(q.y);
        // The hold stands before the release and the free after it, so Shift is down at the moment
        // the button comes up.
        press(tools::rect_select_tool, p,
              copy ? to + "\nhold lshift\nup left\nfree lshift" : to + "\nup left");
    }

    // What the display must show once the selection made at `from` out of
    // the first picture (whitened behind unless `copy`; `inside` for a
    // lasso) stands at `to` with its marquee, laid with And when `transparent`.
    void expect_moved(const canvas::Rect& from, const canvas::Rect& to, bool copy, const Inside& inside,
                      bool transparent) {
        const platform::Display& d = tm().display();
        const auto in = [](const canvas::Rect& r, int x, int y) {
            return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
        };
        const auto selected = [&](int ix, int iy) { return !inside || inside(ix, iy); };
        int wrong = 0;
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                bool want = before->pixel(x, y);
                // Whitening comes before the lay, so where the old and new places overlap the
                // moved pixels win. From (150, 100) to (155, 103), display pixel (160, 110) is
                // first whitened and then takes the snapshot's (155, 107).
                if (!copy && in(from, x, y) && selected(x - from.x1, y - from.y1)) want = true;
                if (in(to, x, y)) {
                    const int ix = x - to.x1, iy = y - to.y1;
                    // Read from the snapshot rather than from want, which may already be whitened
                    // here. Outside the lasso shape the value is white, which changes nothing
                    // under And.
                    const bool image = selected(ix, iy) ? before->pixel(from.x1 + ix, from.y1 + iy) : true;
                    if (transparent)
                        want = want && image;
                    else if (selected(ix, iy))
                        want = image;
                    const bool border = x == to.x1 || x == to.x2 || y == to.y1 || y == to.y2;
                    // The marquee is an XOR line, so it inverts whatever the lay left. It follows
                    // the box even where a lasso shape does not reach the edge.
                    if (border) want = !want;
                }
                if (d.pixel(x, y) != want && ++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") should be " << (want ? "white" : "black");
            }
        EXPECT_EQ(wrong, 0);
    }

    platform::TestMachine& tm() { return *machine_; }

    std::optional<platform::TestMachine> machine_;
    std::optional<platform::Display> before;
    canvas::Rect window;
};

// --- Making a selection ---

TEST_F(SelectTest, AClickWithoutMovementMakesNoSelection) {
    for (Handler tool : {tools::rect_select_tool, tools::lasso_tool}) {
        open_picture();
        press(tool, {200, 100}, "up left");
        EXPECT_FALSE(tools::selection().active);
        EXPECT_TRUE(g_calls.empty());
        // No display pixel lies in a box at -9, and copy = true skips the whitening, so the
        // expected screen is the plain snapshot.
        expect_moved({}, {-9, -9, -9, -9}, true, nullptr, false);  // the screen as it was
    }
}

TEST_F(SelectTest, ARectangleSelectionCapturesExactlyItsPixels) {
    struct Case {
        ui::Point press, release;
        canvas::Rect want;
    };
    const Case cases[] = {
        {{150, 100}, {170, 121}, {150, 100, 170, 121}},
        {{170, 121}, {150, 100}, {150, 100, 170, 121}},  // corners in any order
        {{93, 20}, {80, 5}, {88, 16, 93, 20}},          // the release is kept inside the window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "press " << c.press.x << "," << c.press.y);
        open_picture();
        select_rect(c.press, c.release, false);
        const tools::Selection& s = tools::selection();
        ASSERT_TRUE(s.active);
        EXPECT_EQ(s.rect.x1, c.want.x1);
        EXPECT_EQ(s.rect.y1, c.want.y1);
        EXPECT_EQ(s.rect.x2, c.want.x2);
        EXPECT_EQ(s.rect.y2, c.want.y2);
        ASSERT_TRUE(s.image);
        ASSERT_EQ(s.image->width(), c.want.x2 - c.want.x1 + 1);
        ASSERT_EQ(s.image->height(), c.want.y2 - c.want.y1 + 1);
        int wrong = 0;
        for (int y = 0; y < s.image->height(); ++y)
            for (int x = 0; x < s.image->width(); ++x)
                wrong += s.image->pixel(x, y) != before->pixel(c.want.x1 + x, c.want.y1 + y);
        EXPECT_EQ(wrong, 0);
        EXPECT_FALSE(s.mask);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_TRUE(g_calls[0].active);
        EXPECT_FALSE(g_calls[0].has_mask) << "the transforms are enabled";
        // Nothing moves until the selection does: only the marquee shows.
        expect_moved(c.want, c.want, false, nullptr, false);
    }
}

// --- Dragging ---

TEST_F(SelectTest, DraggingMovesThePixelsAndLeavesWhitePaperOrACopy) {
    const canvas::Rect from{150, 100, 170, 121};
    struct Case {
        const char* name;
        bool copy;        // left Shift while selecting
        bool ctrl;        // Ctrl at the release of the drag
        ui::Point to;     // where the pointer goes from (160, 110)
        canvas::Rect want;
    };
    // Expected boxes are the start plus the pointer's travel: (160, 110) to (200, 130) is (40,
    // 20), so x1 goes from 150 to 190 and y1 from 100 to 120. The last case would land at (-10,
    // -10) and is held at the window's corner with its size kept.
    const Case cases[] = {
        {"plain", false, false, {200, 130}, {190, 120, 210, 141}},
        {"left Shift leaves a copy", true, false, {200, 130}, {190, 120, 210, 141}},
        {"overlapping its old place", false, false, {165, 113}, {155, 103, 175, 124}},
        {"Ctrl lays only the black", true, true, {163, 112}, {153, 102, 173, 123}},
        {"stopped at the right edge", false, false, {700, 110}, {-1, 100, -1, 121}},  // x: the window's right edge
        {"stopped at the top-left corner", false, false, {0, 0}, {88, 16, 108, 37}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_picture();
        canvas::Rect want = c.want;
        // An x1 of -1 marks a box pushed against the right edge, whose position comes from the
        // laid-out window. The width is kept: x1 is 20 less than window.x2.
        if (want.x1 < 0) want = {window.x2 - (from.x2 - from.x1), want.y1, window.x2, want.y2};
        select_rect(pt(from.x1, from.y1), pt(from.x2, from.y2), c.copy);
        const std::string go = "move " + std::to_string(c.to.x) + " " + std::to_string(c.to.y);
        press(tools::drag_selection, {160, 110},
              c.ctrl ? go + "\nhold ctrl\nup left\nfree ctrl" : go + "\nup left");
        const tools::Selection& s = tools::selection();
        ASSERT_TRUE(s.active);
        EXPECT_EQ(s.rect.x1, want.x1);
        EXPECT_EQ(s.rect.y1, want.y1);
        EXPECT_EQ(s.rect.x2, want.x2);
        EXPECT_EQ(s.rect.y2, want.y2);
        // The origin follows the selection after a drag. For a rectangle, drop_selection compares
        // it with rect and puts the background back only when they differ.
        EXPECT_EQ(s.origin, pt(want.x1, want.y1));
        expect_moved(from, want, c.copy, nullptr, c.ctrl);
        EXPECT_FALSE(app::state().window_dirty) << "only a drop changes the picture";
    }
}

TEST_F(SelectTest, WithTheGridOnThePointerJumpsToTheGridWhileDragging) {
    open_picture();
    const canvas::Rect from{152, 104, 167, 119};
    // Window (88, 16): (160, 110) lies at picture (72, 94) and snaps to (72, 96);
    // (203, 130) at (115, 114) snaps to (112, 112): a move of (40, 16).
    select_rect({152, 104}, {167, 119}, false);
    app::state().grid_on = true;
    press(tools::drag_selection, {160, 112}, "move 203 130\nup left");
    ui::Point where;
    ui::read_position(where);
    // The pointer itself must have been put on the grid: picture (112, 112) plus the window's (88,
    // 16) is (200, 128).
    EXPECT_EQ(where, pt(200, 128));
    expect_moved(from, {192, 120, 207, 135}, false, nullptr, false);
}

// --- Nudging ---

TEST_F(SelectTest, TheCursorKeysMoveTheSelectionAndCtrlLaysItTransparently) {
    struct Case {
        const char* key;
        int dx, dy;
    };
    const Case cases[] = {
        {"Up", 0, -1},         {"Down", 0, 1},          {"Left", -1, 0},       {"Right", 1, 0},
        {"Home", -1, -1},      {"PgUp", 1, -1},         {"End", -1, 1},        {"PgDn", 1, 1},
        {"Ctrl+Home", -1, -1}, {"Ctrl+PgUp", 1, -1},    {"Ctrl+End", -1, 1},   {"Ctrl+PgDn", 1, 1},
        {"Ctrl+Left", -1, 0},  {"Ctrl+Right", 1, 0},
    };
    const canvas::Rect from{150, 100, 170, 121};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new picture for each key keeps the moves from adding up, so each result is one step
        // from the same place.
        open_picture();
        // A copy stays behind, so a transparent lay shows against the picture.
        select_rect({150, 100}, {170, 121}, true);
        strike(c.key);
        EXPECT_TRUE(tools::nudge_selection());
        EXPECT_FALSE(ui::peek_key()) << "the key is taken";
        const canvas::Rect want{from.x1 + c.dx, from.y1 + c.dy, from.x2 + c.dx, from.y2 + c.dy};
        expect_moved(from, want, true, nullptr, std::string(c.key).starts_with("Ctrl+"));
    }
}

TEST_F(SelectTest, OtherKeysAndTheWindowEdgeStopANudge) {
    open_picture();
    select_rect({150, 100}, {170, 121}, false);
    for (const char* key : {"a", "F1", "Ctrl+Up", "Enter"}) {
        SCOPED_TRACE(key);
        strike(key);
        EXPECT_FALSE(tools::nudge_selection());
        EXPECT_TRUE(ui::peek_key()) << "the key stays waiting";
        // The refused key has to be removed here, or the next strike would find it still waiting
        // and the checks would be about the old key.
        ui::read_key();
    }
    expect_moved({150, 100, 170, 121}, {150, 100, 170, 121}, false, nullptr, false);

    open_picture();
    select_rect({88, 16}, {100, 30}, false);
    strike("Home");
    // The selection already touches the window's top-left corner, so there is no room for Home;
    // the key counts as taken all the same.
    EXPECT_TRUE(tools::nudge_selection());
    EXPECT_EQ(tools::selection().rect.x1, 88);
    EXPECT_EQ(tools::selection().rect.y1, 16);
}

// --- Lasso ---

// A triangle: down-right 40 at 45 degrees, left 80, back up to the press.
// On and inside it: |x - 200| <= y - 100 for y 100..140.
bool in_triangle(int ix, int iy) { return std::abs(ix + 160 - 200) <= iy; }

TEST_F(SelectTest, ALassoSelectsItsOutlineAndWhatItEncloses) {
    open_picture();
    press(tools::lasso_tool, {200, 100}, "move 240 140\nmove 160 140\nup left");
    const tools::Selection& s = tools::selection();
    ASSERT_TRUE(s.active);
    EXPECT_EQ(s.rect.x1, 160);
    EXPECT_EQ(s.rect.y1, 100);
    EXPECT_EQ(s.rect.x2, 240);
    EXPECT_EQ(s.rect.y2, 140);
    ASSERT_TRUE(s.mask && s.image);
    ASSERT_EQ(s.mask->width(), 81);
    ASSERT_EQ(s.mask->height(), 41);
    int wrong_mask = 0, wrong_image = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 81; ++x) {
            const bool inside = in_triangle(x, y);
            // The mask is 1 outside, the opposite of inside, so a pixel is wrong when the two are
            // equal.
            wrong_mask += s.mask->pixel(x, y) == inside;  // 1 outside
            wrong_image += s.image->pixel(x, y) != (inside ? before->pixel(160 + x, 100 + y) : true);
        }
    EXPECT_EQ(wrong_mask, 0);
    EXPECT_EQ(wrong_image, 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_TRUE(g_calls[0].active);
    EXPECT_TRUE(g_calls[0].has_mask) << "the transforms stay disabled";
    expect_moved(s.rect, s.rect, false, in_triangle, false);
}

TEST_F(SelectTest, ADraggedLassoSelectionLeavesAHoleOfItsShape) {
    for (bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl ? "Ctrl" : "plain");
        open_picture();
        press(tools::lasso_tool, {200, 100}, "move 240 140\nmove 160 140\nup left");
        // The travel is (35, 5), so the box goes from x1 = 160, y1 = 100 to 195, 105 and overlaps
        // the hole it left.
        const std::string go = "move 235 135";
        press(tools::drag_selection, {200, 130},
              ctrl ? go + "\nhold ctrl\nup left\nfree ctrl" : go + "\nup left");
        expect_moved({160, 100, 240, 140}, {195, 105, 275, 145}, false, in_triangle, ctrl);
    }
}

TEST_F(SelectTest, TheLassoMaskReachesIntoTheOutlinesNotches) {
    open_picture();  // the fill's work comes from the machine's heap
    // A box with a V cut into its bottom edge from (240, 140) up to (200, 110).
    const std::vector<ui::Point> outline = {pt(160, 100), pt(240, 100), pt(240, 140), pt(200, 110),
                                            pt(160, 140), pt(160, 100)};
    const std::optional<canvas::ImageBlock> mask = tools::lasso_mask(outline);
    ASSERT_TRUE(mask);
    ASSERT_EQ(mask->width(), 81);
    ASSERT_EQ(mask->height(), 41);
    struct Probe {
        int x, y;
        bool outside;
    };
    // Probes are relative to the box corner (160, 100), so the notch's tip is (40, 10). That point
    // is on the outline and counts as inside, as does (40, 9) above it; at x = 10 the edge runs at
    // y = 32.5, which puts 30 inside and 36 outside.
    for (Probe p : {Probe{40, 30, true}, {40, 40, true}, {40, 5, false}, {40, 9, false}, {10, 30, false}, {10, 36, true},
                    {0, 0, false}, {80, 40, false}, {0, 40, false}, {40, 10, false}, {60, 38, true}})
        EXPECT_EQ(mask->pixel(p.x, p.y), p.outside) << p.x << "," << p.y;
}

TEST_F(SelectTest, AStraightLassoOutlineMakesNoSelection) {
    open_picture();
    // The path runs back over itself on one row, giving a box from x 120 to 190 with y1 = y2 =
    // 100, a shape create_selection refuses.
    press(tools::lasso_tool, {150, 100}, "move 190 100\nmove 120 100\nup left");
    EXPECT_FALSE(tools::selection().active);
    expect_moved({}, {-9, -9, -9, -9}, true, nullptr, false);
}

TEST_F(SelectTest, TheLassoTakesAllItsPointsWhileTheHeapIsLarge) {
    struct Case {
        size_t free_bytes, points;
    };
    // Up to 72704 bytes the count is a quarter of the free bytes, rounded down, so 7 gives 1. One
    // byte above that it is a fixed 16128, which is lower than the 18176 just before.
    for (Case c : {Case{200000, 16128}, {72705, 16128}, {72704, 18176}, {4000, 1000}, {7, 1}})
        EXPECT_EQ(tools::lasso_capacity(c.free_bytes), c.points) << c.free_bytes;
}

}  // namespace

TEST_F(SelectTest, TheLassoMaskWorkIsTheHeapsAndGivenBack) {
    open_picture();
    const std::vector<ui::Point> outline = {pt(160, 100), pt(240, 100), pt(240, 140), pt(160, 100)};
    platform::HeapBudget& heap = platform::machine().heap;
    const size_t taken = heap.taken();
    // The 83 x 43 outline bitmap (a pixel of margin all round) and the 81 x 41 mask:
    // 11 x 43 + 4 and 11 x 41 + 4 bytes.
    heap.set_size(taken + (11 * 43 + 4) + (11 * 41 + 4) - 1);
    // The budget allows 477 + 455 - 1 = 931 bytes, one too few for both blocks. Failure here
    // therefore needs the two to be held at the same time.
    EXPECT_FALSE(tools::lasso_mask(outline)) << "a mask made with heap the budget does not have";
    EXPECT_EQ(heap.taken(), taken);
    heap.set_size(taken + 64 * 1024);
    EXPECT_TRUE(tools::lasso_mask(outline));
    EXPECT_EQ(heap.taken(), taken) << "the work's share comes back when the mask is made";
}
