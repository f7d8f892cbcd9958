#include "tools/magnify.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "canvas/test_text.h"
#include "platform/test_machine.h"
#include "resources/image_memory.h"
#include "state/state.h"
#include "ui/alert.h"
#include "view/test_picture.h"
#include "view/view.h"

namespace {

// The dialog's places, from its fixed layout: the grid at (40, 62), four
// screen pixels a cell; Enter presses Ok and Esc Cancel.
constexpr int kGridX = 40, kGridY = 62;
std::string cell_point(int j, int i) {
    return std::to_string(kGridX + 4 * j + 2) + " " + std::to_string(kGridY + 4 * i + 2);
}

class MagnifyTest : public ::testing::Test {
  protected:
    platform::TestMachine tm;
    void open(int w, int h) {
        ASSERT_TRUE(view::open_white_picture(w, h));
        view::layout(0);
    }
    void TearDown() override { res::release_image_memory(); }
    const canvas::PictureWindow& win() const { return app::state().window; }
    ui::Point at(int x, int y) const {
        return {static_cast<int16_t>(win().left + x), static_cast<int16_t>(win().top + y)};
    }
    // The window's bytes as they are on the screen, row by row.
    std::vector<uint8_t> window_bytes() {
        std::vector<uint8_t> out;
        for (int r = 0; r < win().height; ++r) {
            const uint8_t* row = tm.display().row(win().top + r) + win().left / 8;
            out.insert(out.end(), row, row + win().width_bytes());
        }
        return out;
    }
    // The window pixels that are black, window-relative.
    std::set<std::pair<int, int>> black_pixels() {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < win().height; ++y)
            for (int x = 0; x < win().width; ++x)
                if (!tm.display().pixel(win().left + x, win().top + y)) out.insert({x, y});
        return out;
    }
    void run(ui::Point press, const std::string& script) {
        tm.queue(script + "wait 1000\n");  // time for the press feedback after the last action
        tools::magnify_tool(press, ui::kLeftButton);
    }
};

TEST_F(MagnifyTest, TheAreaLiesAtTheByteRightOfThePressAndKeepsInsideTheWindow) {
    // 640 x 480 windowed: a window of 536 x 448 at (88, 16); 32 x 32: a window of 32 x 32.
    const struct {
        const char* what;
        int pw, ph, x, y;  // picture size; press, window-relative
        tools::MagnifyArea area;
    } cases[] = {
        {"top-left", 640, 480, 0, 0, {0, 0, 40, 40}},
        {"rounded up to a byte", 640, 480, 12, 14, {2, 14, 40, 40}},
        // 583 - 88 = 495 rounds up to byte 62; rows 407-446 end one above the last.
        {"bottom-right corner", 640, 480, 535, 447, {62, 407, 40, 40}},
        {"right of the window, in the click area", 640, 480, 538, 0, {62, 0, 40, 40}},
        {"a window of 32: the area shrinks", 32, 32, 0, 0, {0, 0, 31, 31}},
        {"a window of 32, pressed inside", 32, 32, 12, 4, {2, 4, 16, 27}},
        {"a window of 32, its last pixel", 32, 32, 31, 31, {3, 31, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.pw, c.ph);
        EXPECT_EQ(tools::place_magnify_area(win(), at(c.x, c.y)), c.area);
        res::release_image_memory();
    }
}

TEST_F(MagnifyTest, OkWithNoEditsLeavesTheWindowAsItWas) {
    open(640, 480);
    // A pattern in every byte, the last byte column's spare bits included.
    for (int r = 0; r < win().height; ++r)
        for (int b = 0; b < win().width_bytes(); ++b)
            tm.display().row(win().top + r)[win().left / 8 + b] =
                static_cast<uint8_t>(r * 7 + b * 13);
    const std::vector<uint8_t> before = window_bytes();
    run(at(100, 100), "key Enter\n");
    EXPECT_EQ(window_bytes(), before);
}

TEST_F(MagnifyTest, DraggingPaintsEveryCellThePointerEntersAndTheActualSizeViewFollows) {
    // Area at byte 1, row 10 of the window; a drag along grid row 5 from cell
    // 2 to cell 12, one screen pixel a step, then the same back with the
    // right button over cells 5 to 7.
    open(640, 480);
    const ui::Point press = at(8, 10);
    const std::string left_drag =
        "drag " + cell_point(2, 5) + " " + cell_point(12, 5) + " steps 40\n";
    const std::string right_drag =
        "drag " + cell_point(5, 5) + " " + cell_point(7, 5) + " right steps 8\n";
    run(press, left_drag + right_drag + "key Enter\n");
    std::set<std::pair<int, int>> want;
    for (int j = 2; j <= 12; ++j)
        if (j < 5 || j > 7) want.insert({8 + j, 10 + 5});
    EXPECT_EQ(black_pixels(), want);
}

// A quick drag, the pointer seen only far apart: the cells on the line
// between two positions are entered too; off the grid a position stands for
// the nearest cell of the area.
TEST_F(MagnifyTest, AQuickDragPaintsEveryCellBetweenThePositionsItWasSeenAt) {
    open(640, 480);
    const ui::Point press = at(8, 10);  // the area at byte 1, row 10 of the window
    const struct {
        const char* what;
        std::string drag;
        std::vector<std::pair<int, int>> cells;  // of the area
    } cases[] = {
        {"along a row in one move", "drag " + cell_point(2, 5) + " " + cell_point(30, 5) + " steps 1\n",
         [] {
             std::vector<std::pair<int, int>> v;
             for (int j = 2; j <= 30; ++j) v.push_back({j, 5});
             return v;
         }()},
        // 4 across, 2 down: the line's own steps.
        {"a diagonal in one move", "drag " + cell_point(10, 10) + " " + cell_point(14, 12) + " steps 1\n",
         {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 12}}},
        // Past the grid's left edge at row 20: the move ends at cell (0, 20).
        {"out of the grid in one move", "drag " + cell_point(3, 20) + " 10 " + std::to_string(kGridY + 4 * 20 + 2) +
                                            " steps 1\n",
         {{3, 20}, {2, 20}, {1, 20}, {0, 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(view::open_white_picture(640, 480));
        view::layout(0);
        run(press, c.drag + "key Enter\n");
        std::set<std::pair<int, int>> want;
        for (const auto& [j, i] : c.cells) want.insert({8 + j, 10 + i});
        EXPECT_EQ(black_pixels(), want);
        res::release_image_memory();
    }
}

TEST_F(MagnifyTest, TheGridAndTheActualSizeViewShowTheEditsWhileTheDialogIsUp) {
    open(640, 480);
    // Ok 40-72, Cancel 80-144: the actual-size view starts at 152, 26 below the grid (222).
    // When the drag is over and the dialog polls on, the screen is looked
    // at, and Esc closes the dialog.
    bool looked = false;
    tm.host().on_exhausted = [&] {
        if (looked) throw platform::ScriptExhausted();
        looked = true;
        for (int j = 0; j < 6; ++j) {
            const bool painted = j <= 3;
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(!tm.display().pixel(kGridX + 4 * j + k % 4, kGridY + k / 4), painted)
                    << "grid cell " << j;
            EXPECT_EQ(!tm.display().pixel(152 + j, 248), painted) << "actual-size pixel " << j;
        }
        tm.queue("key Esc\nwait 1000\n");
    };
    run(at(0, 0), "drag " + cell_point(0, 0) + " " + cell_point(3, 0) + " steps 12\n");
    EXPECT_TRUE(looked);
    EXPECT_TRUE(black_pixels().empty()) << "Cancel puts nothing on the screen";
}

TEST_F(MagnifyTest, ScrollingKeepsTheEditsAndCancelDiscardsThemAll) {
    // Cell (0, 0) painted at row 0; the vertical thumb thrown to the bottom
    // moves the area to rows 408-447; cell (0, 0) painted there too.
    const struct {
        const char* close;
        bool kept;
    } cases[] = {{"Enter", true}, {"Esc", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.close);
        open(640, 480);
        run(at(0, 0), "click " + cell_point(0, 0) + "\ndrag 208 84 208 300\nclick " +
                          cell_point(0, 0) + "\nkey " + c.close + "\n");
        const std::set<std::pair<int, int>> want =
            c.kept ? std::set<std::pair<int, int>>{{0, 0}, {0, 408}}
                   : std::set<std::pair<int, int>>{};
        EXPECT_EQ(black_pixels(), want);
        res::release_image_memory();
    }
}

TEST_F(MagnifyTest, FromTheBottomRightCornerTheScrollBarsReachTheLastColumnAndRow) {
    open(640, 480);
    // Down arrow of the vertical bar (201, 208)-(216, 223), right arrow of the
    // horizontal one (186, 223)-(201, 238); then the area's last cell.
    run(at(535, 447),
        "click 208 215\nclick 193 230\nclick " + cell_point(39, 39) + "\nkey Enter\n");
    EXPECT_EQ(black_pixels(), (std::set<std::pair<int, int>>{{535, 447}}));
}

TEST_F(MagnifyTest, InASmallWindowPaintingStopsAtTheAreasLastCell) {
    // 32 x 32: a 31 x 31 area at the window's top-left; a drag along row 3
    // past the grid's right end paints up to cell 30 and no further.
    open(32, 32);
    run(at(0, 0), "drag " + cell_point(26, 3) + " 230 " + std::to_string(kGridY + 14) +
                      " steps 60\nkey Enter\n");
    std::set<std::pair<int, int>> want;
    for (int j = 26; j <= 30; ++j) want.insert({j, 3});
    EXPECT_EQ(black_pixels(), want);
}

TEST_F(MagnifyTest, WithoutMemoryItSaysSoAndChangesNothing) {
    // The working copy of a 536 x 448 window is 67 x 448 bytes, the area's
    // two blocks about 3.4 KB: a heap that cannot give the copy, or the copy
    // but not the blocks besides (the alert's own 3.2 KB always fit).
    for (const size_t room : {size_t{8000}, size_t{67 * 448 + 1000}}) {
        SCOPED_TRACE(room);
        open(640, 480);
        tm.display().set_pixel(win().left + 5, win().top + 5, false);
        const std::vector<uint8_t> before = window_bytes();
        platform::HeapBudget& heap = tm.machine().heap;
        const size_t budget = heap.size();
        heap.set_size(heap.taken() + room);
        // The alert "Error allocating memory" is up when the script runs out: Enter.
        bool alerted = false;
        tm.host().on_exhausted = [&] {
            if (alerted) throw platform::ScriptExhausted();
            alerted = true;
            EXPECT_EQ(
                canvas::screen_text(tm.display(), ui::kAlertLeft + 48, ui::kAlertTop + 20, 23),
                "Error allocating memory");
            tm.queue("key Enter\nwait 1000\n");
        };
        run(at(5, 5), "");
        heap.set_size(budget);
        EXPECT_TRUE(alerted);
        EXPECT_EQ(window_bytes(), before);
        res::release_image_memory();
    }
}

}  // namespace
