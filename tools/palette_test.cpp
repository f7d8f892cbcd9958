#include "tools/palette.h"

#include <gtest/gtest.h>

#include "platform/test_machine.h"
#include "resources/image_memory.h"
#include "state/state.h"
#include "tools/selection.h"
#include "view/test_picture.h"
#include "view/view.h"

namespace {

// A white picture of w x h, as New leaves it, with the palette the program
// puts beside it.
void open_picture(int w, int h) {
    view::set_layout_hooks({tools::add_palette, tools::remove_palette, tools::drop_selection});
    ASSERT_TRUE(view::open_white_picture(w, h));
}

TEST(PickTool, UndoIsMomentaryAndUndoesTheSelectionsMove) {
    platform::TestMachine tm;
    open_picture(200, 100);
    view::layout(0);
    app::AppState& s = app::state();
    ASSERT_EQ(s.current_tool, app::kNoTool);
    tools::pick_tool(tools::kUndo);
    EXPECT_EQ(s.current_tool, 0) << "Undo with no tool current picks tool 0";
    EXPECT_EQ(s.previous_tool, tools::kUndo);

    tools::pick_tool(tools::kBox);
    // Lift a black 16 x 8 block at (100, 30) and move it.
    auto block = canvas::ImageBlock::create(16, 8, 0x00);
    canvas::put(tm.display(), 100, 30, *block, canvas::RasterOp::Copy);
    ASSERT_TRUE(tools::create_selection(*block, {100, 30, 115, 37}));
    tools::selection().rect = {140, 50, 155, 57};
    tools::pick_tool(tools::kUndo);
    EXPECT_FALSE(tools::selection().active);
    EXPECT_EQ(s.current_tool, tools::kBox);
    // Image memory never saw the block: the window shows white again everywhere.
    for (int y = 16; y < 116; ++y)
        for (int x = 88; x < 288; ++x) ASSERT_TRUE(tm.display().pixel(x, y)) << x << "," << y;
    res::release_image_memory();
}

TEST(FullScreen, FlipsTheModeAndTheCurrentToolStaysHighlighted) {
    platform::TestMachine tm;
    open_picture(200, 100);
    view::layout(0);
    tools::pick_tool(tools::kFill);
    view::full_screen_command(9);
    EXPECT_EQ(app::state().full_screen, 0xFFFF);
    EXPECT_EQ(app::state().window.left, 0);
    view::full_screen_command(9);
    EXPECT_EQ(app::state().full_screen, 0);
    int highlighted = -1;
    for (const auto& c : ui::main_window().chain)
        if (auto* b = std::get_if<ui::IconButton*>(&c); b && (*b)->state) highlighted = tools::palette_tool(*b);
    EXPECT_EQ(highlighted, tools::kFill);
    res::release_image_memory();
}

}  // namespace
