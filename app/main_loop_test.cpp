/*
 * Drives the main loop with scripted mouse and keyboard input and checks where each press, key,
 * close request and dropped file ends up. A script is queued on the test machine, then either
 * single passes run until it is used up or the whole loop runs until Quit clears the running flag.
 * Presses that reach a tool land in a global list, beeps are counted in the host's log, and screen
 * memory is compared to show that no dialog stayed open.
 */
#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/menus.h"
#include "platform/machine.h"
#include "platform/script_host.h"
#include "platform/test_machine.h"
#include "state/state.h"
#include "ui/menu_bar.h"

namespace {

struct Press {
    ui::Point at;
    uint8_t buttons;
};
// Global because a ToolHandler is a plain function pointer and cannot carry a fixture; SetUp
// empties it so that presses of an earlier test are not counted.
std::vector<Press> g_presses;
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void record_press(ui::Point p, uint8_t b) { g_presses.push_back({p, b}); }

// The handler table and the program state outlive a test, so SetUp resets both and TearDown
// empties the table again.
class MainLoop : public ::testing::Test {
protected:
    void SetUp() override {
        app::reset_state();
        g_presses.clear();
        app::tool_handlers().fill(nullptr);
        // The slot has to match current_tool below; with the other slots empty, a press sent to a
        // wrong tool number records nothing.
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
        // A pass never ends this loop by itself: the exception thrown when the script runs out is
        // the normal way out.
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
    // The inside test is strict, so x must be 85 to 190 and y 13 to 68: (84, 40) and (100, 69) lie
    // on the frame and beep, while (85, 13) is the first corner point that counts.
    tm.queue("move 120 30\ndown left\nwait 300\nup left\nclick 84 40\nclick 100 69\nclick 85 13 right\n");
    run();
    ASSERT_EQ(g_presses.size(), 2u) << "a held button runs the tool once; the frame lines are outside";
    EXPECT_EQ(g_presses[0].at, (ui::Point{120, 30}));
    EXPECT_EQ(g_presses[1].at, (ui::Point{85, 13}));
    EXPECT_EQ(g_presses[1].buttons, ui::kRightButton);
    EXPECT_TRUE(app::state().modified);
    EXPECT_EQ(beeps(), 2) << "the presses on the frame lines beep";
}

// The loop sets the modified flag after dispatch_tool returns, whether or not a handler ran.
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
    // Called without run()'s catch, so a script that ran out before Quit took effect would fail
    // the test with its exception.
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

TEST_F(MainLoop, AKeyNoStepTakesIsDroppedAndTheNextShortcutWorks) {
    for (const char* stray : {"a", "Esc", "Enter", "F1", "Up"}) {
        // The previous round's Quit cleared the flag, and main_loop would return at once without
        // it.
        app::state().running = true;
        tm.queue(std::string("key ") + stray + "\nkey Alt+Q\nkey Enter\nwait 100\n");
        app::main_loop();
        EXPECT_FALSE(app::state().running) << stray;
        EXPECT_FALSE(ui::key_waiting()) << stray;
    }
}

// F1 and F2 stand for the window's close button: typed, the keyboard filter
// raises the close request the way the host does.
uint16_t close_button_filter(uint16_t key) {
    if (key == 0x3B00 || key == 0x3C00) platform::machine().close_requested = true;
    return key;
}

TEST_F(MainLoop, TheCloseRequestWaitsOutAnOpenDialogAndThenQuits) {
    ui::set_keyboard_filter(close_button_filter);
    // New's dialog is open when the close comes; Esc still cancels it, then Quit asks.
    tm.queue("key Alt+N\nkey F1\nkey Esc\nkey Enter\nwait 100\n");
    app::main_loop();
    // The filter is set globally, so it comes off before the checks and cannot reach the next
    // test.
    ui::set_keyboard_filter(nullptr);
    EXPECT_FALSE(app::state().running);
    EXPECT_FALSE(app::state().picture_open);
}

TEST_F(MainLoop, ClosesRepeatedWhileQuitAsksAreAnsweredByThatQuestion) {
    ui::set_keyboard_filter(close_button_filter);
    const std::vector<uint8_t> screen = tm.display().mem;
    tm.machine().close_requested = true;
    // The question comes; a second close while it is up; Cancel.
    tm.queue("key F2\nkey Esc\nwait 100\n");
    // The first pass takes the request and asks; F2 raises it again meanwhile, and the pass clears
    // it once Esc has answered. Otherwise the next pass would ask again and change the screen.
    run();
    ui::set_keyboard_filter(nullptr);
    EXPECT_TRUE(app::state().running);
    EXPECT_EQ(tm.display().mem, screen) << "no second question is left open";
    EXPECT_FALSE(tm.machine().close_requested);
}

TEST_F(MainLoop, OfADropOfSeveralFilesTheFirstIsTakenAndOneNoDriverReadsGetsOneAlert) {
    const std::vector<uint8_t> screen = tm.display().mem;
    const std::string shot = ::testing::TempDir() + "inkm_drop_alert.pbm", before = shot + ".before";
    // The untouched screen, to set against the shot taken while the alert waits for its key.
    ASSERT_TRUE(platform::write_pbm(tm.display(), before));
    for (const char* f : {"/tmp/notes.txt", "/tmp/more.txt", "/tmp/last.txt"}) tm.machine().file_dropped(f);
    // One alert ("Format resource error"), closed by Enter; a second would still be open.
    tm.queue("snap " + shot + "\nkey Enter\nwait 100\n");
    run();
    EXPECT_TRUE(tm.machine().dropped_files.empty());
    EXPECT_NE(read_file(shot), read_file(before)) << "no alert showed";
    EXPECT_EQ(tm.display().mem, screen);
    EXPECT_EQ(tm.host().pending_actions(), 0u) << "the alert took the Enter";
    std::remove(shot.c_str());
    std::remove(before.c_str());
}

}  // namespace
