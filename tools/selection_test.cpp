#include "tools/selection.h"

#include <gtest/gtest.h>

#include "platform/test_machine.h"
#include "state/state.h"

namespace {

struct HookCall {
    bool active, has_mask;
};
std::vector<HookCall> g_calls;
void record(bool active, bool has_mask) { g_calls.push_back({active, has_mask}); }

class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::reset_state();
        g_calls.clear();
        tools::set_edit_items_hook(record);
        // White screen with a black square (40, 40)-(47, 47).
        for (int y = 0; y < 480; ++y) std::fill_n(tm.display().row(y), 80, 0xFF);
        for (int y = 40; y < 48; ++y) tm.display().row(y)[5] = 0x00;
        tm.queue("wait 100000\n");
    }
    void TearDown() override { tools::set_edit_items_hook(nullptr); }
    platform::TestMachine tm;
};

TEST_F(SelectionTest, DropAfterAMovePutsTheBackgroundBackAndTheImageAtTheNewPlace) {
    const canvas::Rect r{40, 40, 55, 47};  // the square and 8 white pixels right of it
    auto image = canvas::capture(tm.display(), r);
    ASSERT_TRUE(tools::create_selection(*image, r));
    EXPECT_TRUE(tools::selection().active);
    EXPECT_TRUE(tm.display().pixel(40, 40)) << "the marquee is XOR: black turns white on the corner";
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_TRUE(g_calls[0].active);
    EXPECT_FALSE(g_calls[0].has_mask);

    // The selection tool moves the pixels on screen as it drags; here only the record moves.
    tools::selection().rect = {100, 100, 115, 107};
    tools::drop_selection();
    EXPECT_FALSE(tools::selection().active);
    EXPECT_FALSE(tools::selection().image);
    EXPECT_TRUE(app::state().window_dirty);
    EXPECT_FALSE(tm.display().pixel(40, 40)) << "the background at the origin is back";
    EXPECT_FALSE(tm.display().pixel(100, 100));
    EXPECT_TRUE(tm.display().pixel(108, 100));
    EXPECT_TRUE(tm.display().pixel(99, 99)) << "the marquee is gone";
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_FALSE(g_calls[1].active);
}

TEST_F(SelectionTest, CtrlDropsOnlyTheBlackPixels) {
    for (int y = 100; y < 108; ++y) tm.display().row(y)[14] = 0x0F;  // 112..115 black at the target (0 is black)
    const canvas::Rect r{40, 40, 55, 47};
    ASSERT_TRUE(tools::create_selection(*canvas::capture(tm.display(), r), r));
    tools::selection().rect = {104, 100, 119, 107};
    ui::shift_state();                        // the script's wait is under way
    tm.machine().keyboard.shift = ui::kCtrl;  // and Ctrl is held down
    tools::drop_selection();
    // Row 103 is clear of the marquee's edges.
    EXPECT_FALSE(tm.display().pixel(105, 103)) << "the image's black";
    EXPECT_FALSE(tm.display().pixel(113, 103)) << "the picture's black under the image's white stays";
    EXPECT_TRUE(tm.display().pixel(117, 103)) << "white under white stays white";
}

TEST_F(SelectionTest, DegenerateOrMaskedSelections) {
    auto one = canvas::ImageBlock::create(1, 8, 0x00);
    EXPECT_FALSE(tools::create_selection(*one, {40, 40, 40, 47}));
    EXPECT_FALSE(tools::selection().active);
    EXPECT_TRUE(g_calls.empty());

    // A lasso: the mask keeps the screen where it is 1 (outside the outline).
    auto image = canvas::ImageBlock::create(16, 8, 0x00);
    auto mask = canvas::ImageBlock::create(16, 8, 0xFF);
    for (int y = 0; y < 8; ++y) mask->row(y)[1] = 0x00;  // only the right half is inside
    ASSERT_TRUE(tools::create_selection(*image, {200, 200, 215, 207}, *mask));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_TRUE(g_calls[0].has_mask);
    tools::drop_selection();
    EXPECT_TRUE(tm.display().pixel(203, 203));
    EXPECT_FALSE(tm.display().pixel(211, 203));
}

}  // namespace
