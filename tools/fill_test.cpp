#include "tools/fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/test_machine.h"
#include "resources/image_memory.h"
#include "state/state.h"
#include "state/tables.h"
#include "tools/fill_menu.h"
#include "ui/alert.h"
#include "view/picture_window.h"
#include "view/test_picture.h"
#include "view/view.h"

namespace {

// A white picture of w x h in conventional image memory, laid out windowed.
void open_picture(int w, int h) {
    ASSERT_TRUE(view::open_white_picture(w, h));
    view::layout(0);
}

// Black where pattern k of the default ramp has a set bit at tile (x, y).
bool pattern_black(int k, int x, int y) {
    return (app::default_patterns()[static_cast<size_t>(k * 8 + y % 8)] & (0x80 >> (x % 8))) != 0;
}

std::vector<uint8_t> display_bytes(const platform::Display& d) {
    return {d.row(0), d.row(0) + static_cast<size_t>(d.bytes_per_row) * static_cast<size_t>(d.height)};
}

class FillTest : public ::testing::Test {
protected:
    platform::TestMachine tm;
    const canvas::PictureWindow& w() const { return app::state().window; }
    // Window-relative access to the screen; true is black.
    bool black(int x, int y) const { return !tm_display().pixel(w().left + x, w().top + y); }
    void paint(int x, int y, bool is_black = true) { tm.display().set_pixel(w().left + x, w().top + y, !is_black); }
    void paint_box(int x1, int y1, int x2, int y2, bool is_black = true) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) paint(x, y, is_black);
    }
    void frame_box(int x1, int y1, int x2, int y2) {
        for (int x = x1; x <= x2; ++x) paint(x, y1), paint(x, y2);
        for (int y = y1; y <= y2; ++y) paint(x1, y), paint(x2, y);
    }
    void fill_at(int x, int y, int pattern, uint8_t buttons = ui::kLeftButton) {
        app::state().current_pattern = static_cast<int16_t>(pattern);
        tools::fill_tool({static_cast<int16_t>(w().left + x), static_cast<int16_t>(w().top + y)}, buttons);
    }
    // Every window pixel against `want` (true = black).
    void expect_window(const std::function<bool(int, int)>& want) const {
        int wrong = 0;
        for (int y = 0; y < w().height; ++y)
            for (int x = 0; x < w().width; ++x)
                if (black(x, y) != want(x, y) && ++wrong <= 5)
                    ADD_FAILURE() << "window pixel " << x << "," << y << " should be "
                                  << (want(x, y) ? "black" : "white");
        EXPECT_EQ(wrong, 0);
    }
    void TearDown() override { res::release_image_memory(); }

private:
    const platform::Display& tm_display() const { return const_cast<platform::TestMachine&>(tm).display(); }
};

TEST_F(FillTest, TheRegionUnderThePressTakesThePatternTiledFromTheWindow) {
    // A box outline (20,10)-(120,70) with a black island (60,30)-(69,39), or
    // the same box solid black; the window is 203 pixels wide so its last byte
    // also holds the frame.
    const struct {
        int pattern;
        uint8_t button;
        bool solid;
    } cases[] = {
        {19, ui::kLeftButton, false}, {1, ui::kLeftButton, false},  {23, ui::kRightButton, false},
        {0, ui::kLeftButton, true},   {37, ui::kLeftButton, false}, {5, ui::kRightButton, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pattern " << c.pattern << " button " << int{c.button}
                                          << (c.solid ? " solid box" : " outline"));
        open_picture(203, 100);
        ASSERT_EQ(w().width, 203);
        if (c.solid) {
            paint_box(20, 10, 120, 70);
        } else {
            frame_box(20, 10, 120, 70);
            paint_box(60, 30, 69, 39);
        }
        platform::Display outside_before = tm.display();
        fill_at(c.solid ? 20 : 90, c.solid ? 10 : 50, c.pattern, c.button);
        expect_window([&](int x, int y) {
            const bool in_box = x >= 20 && x <= 120 && y >= 10 && y <= 70;
            if (!in_box) return false;
            if (c.solid) return pattern_black(c.pattern, x, y);
            const bool outline = x == 20 || x == 120 || y == 10 || y == 70;
            const bool island = x >= 60 && x <= 69 && y >= 30 && y <= 39;
            return outline || island || pattern_black(c.pattern, x, y);
        });
        // Nothing outside the window changes, not even beside it in its last byte.
        int changed_outside = 0;
        for (int y = 0; y < tm.display().height; ++y)
            for (int x = 0; x < tm.display().width; ++x) {
                const bool in_window = x >= w().left && x < w().left + w().width && y >= w().top &&
                                       y < w().top + w().height;
                changed_outside += !in_window && tm.display().pixel(x, y) != outside_before.pixel(x, y);
            }
        EXPECT_EQ(changed_outside, 0);
        EXPECT_TRUE(app::state().window_dirty);
        res::release_image_memory();
    }
}

TEST_F(FillTest, TheTileStaysAnchoredToTheWindowWhateverTheViewOrigin) {
    // The whole window is one white region, bounded by the window itself.
    const struct {
        int top_row, left_byte, pattern;
    } cases[] = {{0, 0, 1}, {3, 0, 1}, {13, 2, 23}, {5, 1, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "view origin row " << c.top_row << " byte " << c.left_byte);
        open_picture(800, 600);
        app::AppState& s = app::state();
        s.window.top_row = c.top_row;
        s.window.left_byte = c.left_byte;
        s.vertical_bar.value = static_cast<int16_t>(c.top_row);
        s.horizontal_bar.value = static_cast<int16_t>(c.left_byte);
        view::render_window();
        fill_at(100, 100, c.pattern);
        expect_window([&](int x, int y) { return pattern_black(c.pattern, x, y); });
        // In the picture, the tile rows sit top_row rows further down.
        view::write_back_window();
        const uint8_t* row = res::fetch_row(c.top_row + 8);
        ASSERT_NE(row, nullptr);
        const uint8_t want = static_cast<uint8_t>(~app::default_patterns()[static_cast<size_t>(c.pattern * 8)]);
        EXPECT_EQ(row[c.left_byte], want);
        res::release_image_memory();
    }
}

TEST_F(FillTest, PixelsTouchingOnlyAtACornerAreNotJoined) {
    open_picture(203, 100);
    for (int i = 0; i < 100; ++i) paint(i, i);  // a diagonal from the top-left corner
    // The white on one side does not reach the other through the corners.
    fill_at(150, 10, 37);
    expect_window([](int x, int y) { return x >= y; });
    // Nor is the diagonal one black region: only the pressed pixel changes.
    paint_box(0, 0, 202, 99, false);
    for (int i = 0; i < 100; ++i) paint(i, i);
    fill_at(50, 50, 0);
    expect_window([](int x, int y) { return x == y && x != 50; });
}

// A perfect maze of 1-pixel corridors on even coordinates, one cell walled
// off, over the whole window: every corridor pixel but the walled-off cell
// is joined to (0, 0).
struct Maze {
    int cells_x, cells_y, walled_x, walled_y;
};
Maze carve_maze(const std::function<void(int, int)>& whiten, int width, int height) {
    Maze m{width / 2, height / 2, width / 4 | 1, height / 4 | 1};
    std::vector<uint8_t> seen(static_cast<size_t>(m.cells_x * m.cells_y));
    auto at = [&](int cx, int cy) -> uint8_t& { return seen[static_cast<size_t>(cy * m.cells_x + cx)]; };
    at(m.walled_x, m.walled_y) = 1;
    whiten(2 * m.walled_x, 2 * m.walled_y);
    uint32_t lcg = 12345;
    std::vector<std::pair<int, int>> path{{0, 0}};
    at(0, 0) = 1;
    whiten(0, 0);
    constexpr int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (!path.empty()) {
        const auto [cx, cy] = path.back();
        int open[4], n = 0;
        for (int d = 0; d < 4; ++d) {
            const int nx = cx + dirs[d][0], ny = cy + dirs[d][1];
            if (nx >= 0 && ny >= 0 && nx < m.cells_x && ny < m.cells_y && !at(nx, ny)) open[n++] = d;
        }
        if (n == 0) {
            path.pop_back();
            continue;
        }
        lcg = lcg * 1103515245u + 12345u;
        const int d = open[(lcg >> 16) % static_cast<uint32_t>(n)];
        const int nx = cx + dirs[d][0], ny = cy + dirs[d][1];
        whiten(cx + nx, cy + ny);  // the wall between the two cells
        whiten(2 * nx, 2 * ny);
        at(nx, ny) = 1;
        path.emplace_back(nx, ny);
    }
    return m;
}

TEST_F(FillTest, AMazeOverTheLargestWindowFillsCompletely) {
    open_picture(640, 480);
    ASSERT_EQ(w().width, 536);
    ASSERT_EQ(w().height, 448);
    paint_box(0, 0, 535, 447);
    const Maze m = carve_maze([&](int x, int y) { paint(x, y, false); }, 536, 448);
    fill_at(0, 0, 37);
    expect_window([&](int x, int y) { return !(x == 2 * m.walled_x && y == 2 * m.walled_y); });
}

TEST_F(FillTest, AFillThatLeavesTheRegionAsItWasEnds) {
    const struct {
        int pattern;
        bool region_black;
    } cases[] = {{0, false}, {37, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pattern " << c.pattern);
        open_picture(203, 100);
        if (c.region_black) paint_box(0, 0, 202, 99);
        frame_box(30, 20, 80, 60);  // black in both: part of the region when it is black
        paint_box(31, 21, 79, 59, !c.region_black);
        const std::vector<uint8_t> before = display_bytes(tm.display());
        fill_at(100, 80, c.pattern);
        EXPECT_EQ(display_bytes(tm.display()), before);
        res::release_image_memory();
    }
}

TEST_F(FillTest, APressOutsideTheWindowBeepsAndFillsNothing) {
    open_picture(203, 100);
    const struct {
        int x, y;
    } presses[] = {{-1, 50}, {203, 50}, {100, -1}, {100, 100}, {-4, -4}};
    const std::vector<uint8_t> before = display_bytes(tm.display());
    for (const auto& p : presses) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        const size_t beeps = std::ranges::count(tm.host().log_lines(), std::string("beep 220 5"));
        tm.queue("wait 100000\n");
        fill_at(p.x, p.y, 37);
        EXPECT_EQ(std::ranges::count(tm.host().log_lines(), std::string("beep 220 5")), beeps + 1);
        EXPECT_EQ(display_bytes(tm.display()), before);
        EXPECT_FALSE(app::state().window_dirty);
    }
}

// The display as a PBM snapshot showed it (true = black).
std::vector<bool> read_snapshot(const std::string& path, int& width) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int height = 0;
    f >> magic >> width >> height;
    f.get();
    const std::vector<char> bytes{std::istreambuf_iterator<char>(f), {}};
    std::vector<bool> px(static_cast<size_t>(width * height));
    const int stride = (width + 7) / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            px[static_cast<size_t>(y * width + x)] =
                (static_cast<uint8_t>(bytes.at(static_cast<size_t>(y * stride + x / 8))) & (0x80 >> (x % 8))) != 0;
    return px;
}

TEST_F(FillTest, AHeapTooSmallForTheFillReportsAndLeavesThePicture) {
    // Room for the fill's two window blocks (67 x 448 + 4 bytes each) and the
    // alert's saved background (3 284 bytes), not for the first 1 024 spans;
    // and room for them but not for more on a maze that needs more.
    constexpr size_t kBlocks = 2 * (67 * 448 + 4);
    const struct {
        size_t spare;
        bool maze;
    } cases[] = {{kBlocks + 4000, false}, {kBlocks + 8192 + 4000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "spare heap " << c.spare);
        open_picture(640, 480);
        if (c.maze) {
            paint_box(0, 0, 535, 447);
            carve_maze([&](int x, int y) { paint(x, y, false); }, 536, 448);
        } else {
            frame_box(10, 10, 60, 60);
        }
        platform::HeapBudget& heap = tm.machine().heap;
        heap.set_size(heap.taken() + c.spare);
        const std::vector<uint8_t> before = display_bytes(tm.display());
        const std::string snap = ::testing::TempDir() + "fill_alert.pbm";
        tm.queue("snap " + snap + "\nkey Enter\nwait 100000\n");
        fill_at(30, 30, 37);
        EXPECT_EQ(display_bytes(tm.display()), before);
        EXPECT_FALSE(app::state().window_dirty);
        EXPECT_EQ(tm.host().log_lines().back(), "pointer arrow");
        // The alert was up while the picture stayed: the snapshot taken then
        // differs from the picture over the box and nowhere below it.
        int sw = 0;
        const std::vector<bool> shot = read_snapshot(snap, sw);
        ASSERT_EQ(sw, 640);
        int in_box = 0, below = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool differs = shot[static_cast<size_t>(y * sw + x)] == tm.display().pixel(x, y);
                in_box += differs && x >= ui::kAlertLeft && x <= ui::kAlertRight && y >= ui::kAlertTop &&
                          y <= ui::kAlertBottom;
                below += differs && y > ui::kAlertBottom + 8;
            }
        EXPECT_GT(in_box, 1000);
        EXPECT_EQ(below, 0);
        std::remove(snap.c_str());
        heap.set_size(platform::kDefaultHeapKb * 1024);
        res::release_image_memory();
    }
}

TEST(SeedFill, MarksTheTargetAtTheOffsetAndOnlyInsideIt) {
    platform::TestMachine tm;  // the span stack comes from its heap
    // A 12 x 10 source of 0 with a ring of 1 from (3,3) to (8,6); seeded at
    // (0,0) with value 0, offset (1,1), value 1 into a 10 x 8 target of 0:
    // the target becomes 1 outside the ring, the ring and its inside stay 0.
    auto src = canvas::ImageBlock::create(12, 10, 0x00);
    auto dst = canvas::ImageBlock::create(10, 8, 0x00);
    ASSERT_TRUE(src && dst);
    auto ring = [](int x, int y) { return x >= 3 && x <= 8 && y >= 3 && y <= 6 && (x == 3 || x == 8 || y == 3 || y == 6); };
    auto inside = [](int x, int y) { return x > 3 && x < 8 && y > 3 && y < 6; };
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) src->set_pixel(x, y, ring(x, y));
    EXPECT_EQ(tools::seed_fill(*src, 0, 0, false, {*dst, 1, 1, true}), 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            ASSERT_EQ(src->pixel(x, y), !inside(x, y)) << "source " << x << "," << y;
            if (x >= 1 && y >= 1 && x <= 10 && y <= 8) {
                ASSERT_EQ(dst->pixel(x - 1, y - 1), !ring(x, y) && !inside(x, y)) << "target " << x << "," << y;
            }
        }
    // A seed that already has the new value, or lies outside, changes nothing.
    const auto unchanged = src->bytes;
    EXPECT_EQ(tools::seed_fill(*src, 0, 0, false, {*dst, 1, 1, true}), 0);
    EXPECT_EQ(tools::seed_fill(*src, 12, 0, true, {*dst, 1, 1, true}), 0);
    EXPECT_EQ(src->bytes, unchanged);
}

// --- The Fill menu ---

class FillMenuTest : public ::testing::Test {
protected:
    platform::TestMachine tm;
    void SetUp() override {
        app::reset_state();
        app::state().patterns = app::default_patterns();  // as start-up has them
        tools::build_fill_menu();
    }
};

TEST_F(FillMenuTest, TheMenuIsAGridOfSwatchesTiledFromThePatternTable) {
    const ui::Menu& m = tools::fill_menu();
    EXPECT_EQ(m.kind, ui::kPictureGrid);
    EXPECT_EQ(m.columns, 4);
    EXPECT_EQ(m.rows, 10);
    EXPECT_EQ(ui::title_text(m), " Fill");
    ASSERT_EQ(m.items.size(), 38u);
    auto check = [&](const app::PatternTable& table) {
        for (int k = 0; k < app::kPatternCount; ++k) {
            const ui::MenuItem& item = m.items[static_cast<size_t>(k)];
            ASSERT_TRUE(item.cell && item.cell->image && item.handler) << k;
            const canvas::ImageBlock& img = *item.cell->image;
            ASSERT_EQ(img.bytes.size(), 132u);
            ASSERT_EQ(img.width(), 32);
            ASSERT_EQ(img.height(), 32);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const bool border = x == 0 || x == 31 || y == 0 || y == 31;
                    const bool set = border || (table[static_cast<size_t>(k * 8 + y % 8)] & (0x80 >> (x % 8))) != 0;
                    ASSERT_EQ(img.pixel(x, y), set) << "pattern " << k << " at " << x << "," << y;
                }
        }
    };
    check(app::default_patterns());
    // After the table changes, the swatches follow it.
    app::PatternTable edited = app::default_patterns();
    for (size_t i = 0; i < edited.size(); ++i) edited[i] = static_cast<uint8_t>(i * 37 + 11);
    app::state().patterns = edited;
    tools::rebuild_swatches();
    check(edited);
    // Drawn as the menu draws them, with not, the set bits show black.
    canvas::put(tm.display(), 100, 100, *m.items[19].cell->image, canvas::RasterOp::Not);
    EXPECT_FALSE(tm.display().pixel(100, 100));
    EXPECT_EQ(tm.display().pixel(101, 101), (edited[19 * 8 + 1] & 0x40) == 0);
}

TEST_F(FillMenuTest, TheCommandMovesTheMarkAndTheCurrentPattern) {
    const ui::Menu& m = tools::fill_menu();
    auto marked = [&] {
        std::vector<int> on;
        for (int k = 0; k < 38; ++k)
            if (m.items[static_cast<size_t>(k)].cell->selected) {
                EXPECT_EQ(m.items[static_cast<size_t>(k)].cell->selected, 255);
                on.push_back(k);
            }
        return on;
    };
    app::AppState& s = app::state();
    m.items[12].handler(12);
    EXPECT_EQ(s.current_pattern, 0) << "no picture open: nothing changes";
    EXPECT_TRUE(marked().empty());

    s.picture_open = true;
    tools::reset_fill_menu();
    EXPECT_EQ(marked(), std::vector<int>{0});
    const int steps[] = {12, 37, 37, 5};
    for (int k : steps) {
        m.items[static_cast<size_t>(k)].handler(k);
        EXPECT_EQ(s.current_pattern, k);
        EXPECT_EQ(marked(), std::vector<int>{k});
    }
    // A new picture: defaults back, pattern 0 current and alone marked.
    s.patterns[5 * 8] = 0x3C;
    tools::rebuild_swatches();
    tools::reset_fill_menu();
    EXPECT_EQ(s.current_pattern, 0);
    EXPECT_EQ(marked(), std::vector<int>{0});
    EXPECT_EQ(s.patterns, app::default_patterns());
    EXPECT_EQ(m.items[5].cell->image->row(1)[1], app::default_patterns()[5 * 8 + 1]);
    tools::clear_fill_marks();
    EXPECT_TRUE(marked().empty());
}

}  // namespace
