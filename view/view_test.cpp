/*
 * Checks the layout's geometry and scrolling on simulated machines with several display sizes.
 * Each case opens a white picture, runs the layout, and compares the recorded window, click area
 * and bars, along with sample pixels, against values worked out separately in the test. Image
 * memory and the layout hooks outlive a single case, so they are released or reset before the next
 * one.
 */
#include "view/test_picture.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include "platform/test_machine.h"
#include "resources/image_memory.h"
#include "state/state.h"

namespace {

using platform::DisplayKind;

// A white picture of w x h, as New leaves it.
void open_picture(int w, int h) { ASSERT_TRUE(view::open_white_picture(w, h)); }

// These are globals because the hooks are plain function pointers, which a capturing lambda cannot
// become.
int g_palettes_added = 0, g_palettes_removed = 0;

struct Screen {
    DisplayKind kind;
    int width, height;
};
constexpr Screen kScreens[] = {
    {DisplayKind::Vga, 640, 480}, {DisplayKind::Ega, 640, 350}, {DisplayKind::Hercules, 720, 348},
    {DisplayKind::Cga, 640, 200}};

TEST(Layout, WindowAndBarsForPicturesAroundTheAvailableSize) {
    for (const Screen& sc : kScreens) {
        for (bool full : {false, true}) {
            const int avail_w = sc.width - (full ? 16 : 104), avail_h = sc.height - (full ? 28 : 32);
            const struct {
                // In order: a picture with room to spare, an exact fit that needs no bars, one
                // pixel too many both ways for two bars, and one too wide only for a horizontal
                // bar alone.
                int w, h;
            } sizes[] = {{64, 40}, {avail_w, avail_h}, {avail_w + 1, avail_h + 1}, {avail_w + 1, 40}};
            for (const auto& size : sizes) {
                SCOPED_TRACE(::testing::Message() << sc.width << "x" << sc.height << (full ? " full" : " windowed")
                                                  << " picture " << size.w << "x" << size.h);
                platform::TestMachine tm(sc.kind);
                open_picture(size.w, size.h);
                g_palettes_added = g_palettes_removed = 0;
                view::set_layout_hooks({[](ui::Dialog&) { ++g_palettes_added; }, [] { ++g_palettes_removed; }, nullptr});
                view::layout(full ? 0xFFFF : 0);
                // Clearing the hooks right after the layout keeps later tests from changing the
                // counters.
                view::set_layout_hooks({});
                const app::AppState& s = app::state();
                const int W = std::min(avail_w, size.w), H = std::min(avail_h, size.h);
                const int left = full ? 0 : 88, top = full ? 12 : 16;
                EXPECT_EQ(s.window.width, W);
                EXPECT_EQ(s.window.height, H);
                EXPECT_EQ(s.window.left, left);
                EXPECT_EQ(s.window.top, top);
                // Windowed, the area reaches 4 pixels beyond the window's last pixel: left + W - 1
                // + 4 is left + W + 3.
                const canvas::Rect want_click = full ? canvas::Rect{left, top, left + W - 1, top + H - 1}
                                                     : canvas::Rect{left - 4, top - 4, left + W + 3, top + H + 3};
                ASSERT_TRUE(s.click_area);
                EXPECT_EQ(s.click_area->x1, want_click.x1);
                EXPECT_EQ(s.click_area->y2, want_click.y2);
                // The frame hugs the window one pixel outside; inside is the white picture.
                EXPECT_FALSE(tm.display().pixel(left - 1, top - 1));
                EXPECT_FALSE(tm.display().pixel(left + W, top + H));
                EXPECT_TRUE(tm.display().pixel(left, top));
                EXPECT_TRUE(tm.display().pixel(left + W - 1, top + H - 1));

                const bool vbar = size.h > H, hbar = size.w > W;
                // A length of 0 stands for a bar that was not created.
                EXPECT_EQ(s.vertical_bar.length != 0, vbar);
                EXPECT_EQ(s.horizontal_bar.length != 0, hbar);
                if (vbar) {
                    EXPECT_EQ(s.vertical_bar.x, full ? W : W + 88);
                    EXPECT_EQ(s.vertical_bar.y, full ? 11 : 15);
                    EXPECT_EQ(s.vertical_bar.length, H + 1);
                    EXPECT_EQ(s.vertical_bar.maximum, size.h - H);
                }
                if (hbar) {
                    EXPECT_EQ(s.horizontal_bar.x, full ? 0 : 87);
                    EXPECT_EQ(s.horizontal_bar.y, full ? H + 12 : H + 16);
                    EXPECT_EQ(s.horizontal_bar.length, W + 1);
                    // For the sizes that are one pixel too wide this is (1 + 7) / 8 = 1, the
                    // smallest range a bar gets.
                    EXPECT_EQ(s.horizontal_bar.maximum, (size.w - W + 7) / 8);
                }
                EXPECT_EQ(g_palettes_added, full ? 0 : 1) << "the palette shows in windowed mode only";
                // The removal hook runs once in both modes, since the layout empties the main
                // window either way.
                EXPECT_EQ(g_palettes_removed, 1);
                res::release_image_memory();
            }
        }
    }
}

TEST(Layout, TheLargestWindowsOnVga) {
    for (bool full : {false, true}) {
        platform::TestMachine tm;
        open_picture(2048, 1024);
        // Any mode other than 0 means full screen, so 1 serves as well as the 0xFFFF used above.
        view::layout(full ? 1 : 0);
        // The picture exceeds the screen both ways, so only the spare room counts: 640 - 16 = 624
        // and 640 - 104 = 536.
        EXPECT_EQ(app::state().window.width, full ? 624 : 536);
        EXPECT_EQ(app::state().window.height, full ? 452 : 448);
        res::release_image_memory();
    }
}

TEST(Layout, ScrollingRendersTheViewByRowsAndBytes) {
    platform::TestMachine tm;
    open_picture(1024, 1024);
    // Row r of the picture: every byte r & 0xFF.
    app::AppState& s = app::state();
    // Giving each row its own number lets a single display byte tell which picture row is shown;
    // the numbers repeat after 256 rows.
    for (int r = 0; r < 1024; ++r) res::store_row(std::vector<uint8_t>(s.row_length(), static_cast<uint8_t>(r)), r);
    view::layout(0);
    // The windowed picture starts at screen row 16 and pixel 88, which is byte 88 / 8 = 11, so
    // this reads the window's first byte.
    EXPECT_EQ(tm.display().row(16)[11], 0);
    s.vertical_bar.value = 37;
    s.horizontal_bar.value = 3;
    tm.queue("wait 1\n");
    view::scroll_picture(s.vertical_bar, 0, {0, 0});  // no zone: only the new view is rendered
    EXPECT_EQ(s.window.top_row, 37);
    // All bytes of a row are equal, so the pixels cannot show the sideways move; only this field
    // does.
    EXPECT_EQ(s.window.left_byte, 3);
    EXPECT_EQ(tm.display().row(16)[11], 37);
    // Four screen rows further down lies picture row 37 + 4 = 41.
    EXPECT_EQ(tm.display().row(20)[11], 41);
    res::release_image_memory();
}

}  // namespace
