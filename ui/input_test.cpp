/*
 * Runs the input layer against a simulated machine: queued scripts and typed keys supply the
 * input, and the tests compare the answers with the machine's state and the host's log. The input
 * state is global, so the fixture resets it around each test to keep a pending click or a filter
 * from reaching the next one.
 */
#include "ui/input.h"

#include <gtest/gtest.h>

#include "platform/test_machine.h"

namespace {

using platform::TestMachine;

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { ui::reset_input_state(); }
    void TearDown() override { ui::reset_input_state(); }
    TestMachine tm;
};

TEST_F(InputTest, PendingClickIsReportedOnceAsTheLeftButton) {
    // The driver's position differs from the planted click, so the checks can tell which of the
    // two answered.
    tm.queue("move 300 200\nwait 100\n");
    ui::set_pending_click({40, 50});
    ui::Point p;
    ui::read_position(p);  // does not consume it
    EXPECT_EQ(p, (ui::Point{300, 200}));
    EXPECT_EQ(ui::poll_mouse(p), ui::kLeftButton);
    EXPECT_EQ(p, (ui::Point{40, 50}));
    EXPECT_EQ(ui::poll_mouse(p), 0);
    EXPECT_EQ(p, (ui::Point{300, 200}));
}

TEST_F(InputTest, ReadKeyDeliversTheCharacterAloneOrTheWholeWord) {
    struct Case {
        uint16_t bios;
        uint16_t code;
    };
    // The two Enter keys differ in their high byte, 0x1C and 0xE0, yet both must come out as 13.
    const Case cases[] = {
        {0x1C0D, 13},      // Enter on the main keyboard
        {0xE00D, 13},      // Enter on the keypad
        {0x011B, 27},      // Esc
        {0x2D18, 24},      // Ctrl+X
        {0x4800, 0x4800},  // Up
        {0x5300, 0x5300},  // Del
        {0x3100, 0x3100},  // Alt+N
    };
    for (const Case& c : cases) tm.machine().key_typed(c.bios);
    tm.queue("wait 100\n");
    for (const Case& c : cases) EXPECT_EQ(ui::read_key(), c.code) << std::hex << c.bios;
}

int g_saved_screens = 0;
// Counts each Alt+1 and answers 0 for it. The key has no character, so read_key passes the whole
// word 0x7800, which is what the comparison needs.
uint16_t save_screen_filter(uint16_t key) {
    if (key == ui::kKeyAlt1) {
        ++g_saved_screens;
        return 0;
    }
    return key;
}

TEST_F(InputTest, FilterSwallowsTheKeysItActsOn) {
    g_saved_screens = 0;
    ui::set_keyboard_filter(save_screen_filter);
    tm.queue("key Alt+1\nkey a\n");
    EXPECT_EQ(ui::read_key(), 0);
    EXPECT_EQ(ui::read_key(), 'a');
    EXPECT_EQ(g_saved_screens, 1);
    // Peek shows the raw word and does not run the filter.
    tm.machine().key_typed(0x7800);
    EXPECT_EQ(ui::peek_key(), 0x7800);
    EXPECT_EQ(g_saved_screens, 1);
}

TEST_F(InputTest, ErrorBeepWaitsUntilEveryButtonIsUp) {
    // The right button stays down for 40 ms after the left is up, so a beep that watched only the
    // left would return too early.
    tm.queue("down left\ndown right\nup left\nwait 40\nup right\nsnap /dev/null\n");
    ui::Point p;
    ASSERT_EQ(ui::poll_mouse(p), ui::kLeftButton);
    uint32_t start = platform::clock_ms();
    ui::error_beep();
    EXPECT_GE(platform::clock_ms() - start, 45u);  // 5 ms of tone, then the held right button
    EXPECT_EQ(tm.machine().mouse.buttons, 0);
    ASSERT_FALSE(tm.host().log_lines().empty());
    EXPECT_EQ(tm.host().log_lines().front(), "beep 220 5");
}

TEST_F(InputTest, HerculesRangeSetsTheVideoModeByteAndShutDownRestoresIt) {
    TestMachine herc(platform::DisplayKind::Hercules);
    // The starting value must differ from 6 for the change and the restore to show. The 7 passed
    // as the display kind below is a separate value that selects the Hercules branch.
    herc.machine().bios_video_mode = 7;
    ui::reset_mouse();
    ui::set_pointer_range(0, 1, 712, 340, 7);
    EXPECT_EQ(herc.machine().bios_video_mode, 6);
    EXPECT_EQ(herc.machine().mouse.max_x, 712);
    EXPECT_EQ(herc.machine().mouse.min_y, 1);
    ui::restore_video_mode_byte();
    EXPECT_EQ(herc.machine().bios_video_mode, 7);
}

TEST_F(InputTest, PointerShapesAreLoggedWhenTheyChange) {
    ui::busy_pointer();
    // Asking for the shape already in use adds no line, so three calls log two.
    ui::busy_pointer();
    ui::arrow_pointer();
    const std::vector<std::string> expected{"pointer busy", "pointer arrow"};
    EXPECT_EQ(tm.host().log_lines(), expected);
}

// Take shown as 0 and each hide as one less: the two guards lead to -2, the extra show to -1, and
// the hide back to -2, from which the guards' destructors return to 0.
TEST_F(InputTest, ShowAndHideCount) {
    ui::reset_mouse();
    EXPECT_FALSE(tm.machine().mouse.visible());
    ui::show_pointer();
    EXPECT_TRUE(tm.machine().mouse.visible());
    {
        ui::PointerHidden outer;
        ui::PointerHidden inner;
        ui::show_pointer();  // one show is not enough after two hides
        EXPECT_FALSE(tm.machine().mouse.visible());
        ui::hide_pointer();
    }
    EXPECT_TRUE(tm.machine().mouse.visible());
    ui::show_pointer();  // the driver never counts above shown
    // Had the surplus show been counted, this one hide would leave the pointer visible.
    ui::hide_pointer();
    EXPECT_FALSE(tm.machine().mouse.visible());
}

}  // namespace
