#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/menus.h"
#include "app/state.h"
#include "platform/test_machine.h"
#include "ui/menu_bar.h"

namespace {

struct Press {
    ui::Point at;
    uint8_t buttons;
};
std::vector<Press> g_presses;
void record_press(ui::Point p, uint8_t b) { g_presses.push_back({p, b}); }

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override {
        app::reset_state();
        g_presses.clear();
        app::tool_handlers().fill(nullptr);
        app::tool_handlers()[5] = record_press;
        // A picture window at (88, 16) of 100 x 50: the click area is 4 pixels wider all round.
        app::state().click_area = canvas::Rect{84, 12, 191, 69};
        app::state().current_tool = 5;
        ui::reset_menu_bar();
        ui::set_menu_style(1);
        app::register_fixed_menus();
    }
    void TearDown() override { app::tool_handlers().fill(nullptr); }

    // Runs passes until the queued script is used up.
    void run() {
        try {
            for (;;) app::main_loop_pass();
        } catch (const platform::ScriptExhausted&) {
        }
    }
    long beeps() {
        const auto& log = tm.host().log_lines();
        return std::count(log.begin(), log.end(), "beep 220 5");
    }

    platform::TestMachine tm;
};

TEST_F(MainLoop, APressStrictlyInsideTheClickAreaRunsTheToolOnce) {
    tm.queue("move 120 30\ndown left\nwait 300\nup left\nclick 84 40\nclick 100 69\nclick 85 13 right\n");
    run();
    ASSERT_EQ(g_presses.size(), 2u) << "a held button runs the tool once; the frame lines are outside";
    EXPECT_EQ(g_presses[0].at, (ui::Point{120, 30}));
    EXPECT_EQ(g_presses[1].at, (ui::Point{85, 13}));
    EXPECT_EQ(g_presses[1].buttons, ui::kRightButton);
    EXPECT_TRUE(app::state().modified);
    EXPECT_EQ(beeps(), 2) << "the presses on the frame lines beep";
}

TEST_F(MainLoop, WithoutACurrentToolAPressStillCountsAsAChange) {
    app::state().current_tool = app::kNoTool;
    tm.queue("click 120 30\n");
    run();
    EXPECT_TRUE(g_presses.empty());
    EXPECT_TRUE(app::state().modified);
    EXPECT_EQ(beeps(), 0);
}

TEST_F(MainLoop, OutsideEveryAreaAPressBeepsOnceHoweverLongItIsHeld) {
    tm.queue("move 400 300\ndown left\nwait 2000\nup left\nmove 300 5\ndown left\nwait 50\nup left\n");
    run();
    EXPECT_EQ(beeps(), 1) << "the press in the menu bar opens nothing and does not beep";
    EXPECT_TRUE(g_presses.empty());
    EXPECT_FALSE(app::state().modified);
}

TEST_F(MainLoop, APressOnATitleOpensItsMenuAndTheReleaseRunsTheChoice) {
    // Pull-down: press on " File", drag to Quit (item 10, rows 111-121), release, confirm.
    tm.queue("move 70 5\ndown left\nmove 100 116\nup left\nkey Enter\nwait 100\n");
    app::main_loop();
    EXPECT_FALSE(app::state().running);
    EXPECT_TRUE(g_presses.empty());
    EXPECT_EQ(beeps(), 0);
}

TEST_F(MainLoop, AltQEndsTheLoop) {
    tm.queue("key Alt+Q\nkey Enter\nwait 100\n");
    app::main_loop();
    EXPECT_FALSE(app::state().running);
}

}  // namespace
