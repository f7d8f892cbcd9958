// The Text tool inside the whole program: the main loop's hand-off and key
// turn, and every command that must end an insertion before it acts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/hooks.h"
#include "app/main_loop.h"
#include "app/menus.h"
#include "clipboard/clipboard.h"
#include "documents/commands.h"
#include "fonts/fonts.h"
#include "fonts/test_fonts.h"
#include "platform/test_machine.h"
#include "resources/image_memory.h"
#include "state/state.h"
#include "tools/palette.h"
#include "tools/selection.h"
#include "tools/text.h"
#include "ui/menu_bar.h"
#include "view/picture_window.h"
#include "view/test_picture.h"
#include "view/view.h"

namespace {

class TextEntry : public ::testing::Test {
protected:
    void SetUp() override {
        // 800 x 600: the window (88, 16)-(623, 463) with both scroll bars.
        ASSERT_TRUE(view::open_white_picture(800, 600));
        app::install_hooks();
        ui::reset_main_window();
        ui::reset_menu_bar();
        ui::set_menu_style(1);
        app::register_fixed_menus();
        tools::build_text_menu();
        ASSERT_TRUE(file.install_specs({fonts::testing::FontSpec{}}));
        view::layout(0);
        tools::set_up_text();
        tools::pick_tool(tools::kText);
    }
    void TearDown() override {
        tools::take_down_text();
        fonts::reset_fonts();
        clipboard::clear_clipboard();
        res::release_image_memory();
    }
    void run(const std::string& script) {
        tm.queue(script);
        try {
            for (;;) app::main_loop_pass();
        } catch (const platform::ScriptExhausted&) {
        }
    }
    // The caret's column right of a typed "A" (advance 6) placed at (150, 50).
    bool caret_shown() { return !tm.display().pixel(150 + 6 + 1, 54); }

    platform::TestMachine tm;
    fonts::testing::FontFile file;
};

TEST_F(TextEntry, AShortcutDuringAnInsertionRunsItsCommand) {
    run("click 150 50\ntype A\nkey Alt+G\ntype B\nwait 10\n");
    EXPECT_TRUE(app::state().grid_on) << "Alt+G ran Grid";
    ASSERT_TRUE(tools::text_entry().active);
    EXPECT_EQ(tools::text_entry().typed, "AB");
}

TEST_F(TextEntry, ThePressSetsTheColourFromItsButton) {
    run("click 150 50 right\nwait 10\n");
    EXPECT_TRUE(tools::text_entry().active);
    EXPECT_EQ(tools::text_entry().colour, tools::kTextWhite);
    run("click 150 80\nwait 10\n");
    EXPECT_EQ(tools::text_entry().colour, tools::kTextBlack);
    EXPECT_EQ(tools::text_entry().line_start, (ui::Point{150, 80}));
}

TEST_F(TextEntry, EveryCommandThatActsFirstCommitsTheLine) {
    // A clipboard image for Paste, copied from a selection of the window.
    ASSERT_TRUE(tools::create_selection(*canvas::ImageBlock::create(16, 16, 0xFF), {300, 300, 316, 316}));
    ASSERT_EQ(clipboard::copy(), 1);
    tools::drop_selection();
    struct Case {
        std::string what;
        std::function<void()> act;
        bool picture_stays;
    };
    const std::vector<Case> cases = {
        {"write-back", [] { view::write_back_if_dirty(); }, true},
        {"picking a tool", [] { tools::pick_tool(tools::kBox); }, true},
        {"Undo", [] { tools::pick_tool(tools::kUndo); }, true},
        {"an alignment", [] { tools::set_alignment(tools::kAlignRight); }, true},
        {"a family", [] { fonts::select_family(0); }, true},
        {"a size", [] { tools::set_size(fonts::kFirstSizeItem + 6); }, true},
        {"Paste", [] { clipboard::paste(); }, true},
        {"Full scn", [] { view::full_screen_command(0); }, true},
        {"a press on a scroll bar", [this] { run("click 630 300\nwait 10\n"); }, true},
        {"Close", [] {
             app::state().modified = false;  // no question
             documents::close_command(0);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!app::state().picture_open) break;
        tools::drop_selection();
        if (app::state().full_screen) view::full_screen_command(0);
        tools::pick_tool(tools::kText);
        tools::set_alignment(tools::kAlignLeft);
        app::state().modified = false;
        run("click 150 50\ntype A\nwait 10\n");
        ASSERT_TRUE(tools::text_entry().active);
        ASSERT_TRUE(caret_shown());
        c.act();
        EXPECT_FALSE(tools::text_entry().active);
        // A new family or size loads its font again, and so does Undo, which
        // picks the Text tool again.
        EXPECT_EQ(fonts::loaded_font() != nullptr, c.what == "a family" || c.what == "a size" || c.what == "Undo");
        // The caret is gone, the text stays (where the view did not move).
        if (c.picture_stays && c.what != "Full scn" && c.what != "a press on a scroll bar") {
            EXPECT_FALSE(caret_shown());
        }
    }
    EXPECT_FALSE(app::state().picture_open);
}

}  // namespace
