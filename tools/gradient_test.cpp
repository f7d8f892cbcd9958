/*
 * Checks the level corrections as plain functions, then drives the real dialog with scripted
 * clicks and keys and reads the resulting settings. The scripts depend on the dialog's fixed
 * screen coordinates, so moving a control there means changing the clicks here.
 */
#include "tools/gradient.h"

#include <gtest/gtest.h>

#include "platform/test_machine.h"
#include "state/state.h"

namespace {

TEST(GradientLevels, CorrectionsInTheirOrder) {
    const struct {
        uint16_t min, max, want_min, want_max;
    } cases[] = {
        {200, 100, 99, 100}, {0, 500, 0, 256}, {0, 256, 0, 256}, {50, 50, 49, 50},
        {300, 500, 300, 256},  // the maximum's cap comes last and may undercut the minimum
        {0, 0, 0, 1},          // no wrap below zero
        {7, 0, 0, 1},
    };
    for (const auto& c : cases) {
        const auto v = tools::correct_levels({c.min, c.max});
        EXPECT_EQ(v.minimum, c.want_min) << c.min << "/" << c.max;
        EXPECT_EQ(v.maximum, c.want_max) << c.min << "/" << c.max;
    }
    EXPECT_EQ(tools::parse_level("65537"), 1);
    EXPECT_EQ(tools::parse_level(""), 0);
}

// The dialog (48, 48)-(260, 238): check boxes at (56, 78 + 20 i), the minimum's
// field at (128, 178), the maximum's at (128, 198); Enter presses "Ok".
constexpr const char* kMinField = "click 135 181\n";
constexpr const char* kMaxField = "click 135 201\n";

class GradientDialog : public ::testing::Test {
protected:
    void SetUp() override {
        app::reset_state();
        tools::reset_gradient_settings();
        app::state().picture_open = true;
    }
    platform::TestMachine tm;
    // The whole script is queued before the command starts, because the command returns only once
    // the dialog has closed; the added Enter closes it.
    void run(const std::string& script) {
        tm.queue(script + "key Enter\nwait 100000\n");
        tools::gradient_command(0);
    }
};

TEST_F(GradientDialog, APressInAFieldCorrectsBothFields) {
    // The press on the maximum's field sees 200 and 256 and changes nothing; the last press sees
    // 200 and 100 and makes them 99 and 100.
    run(std::string(kMinField) + "key Ctrl+X\ntype 200\n" + kMaxField + "key Ctrl+X\ntype 100\n" + kMinField);
    EXPECT_EQ(tools::gradient_settings().minimum, 99);
    EXPECT_EQ(tools::gradient_settings().maximum, 100);

    run(std::string(kMaxField) + "key Ctrl+X\ntype 500\n" + kMinField);
    EXPECT_EQ(tools::gradient_settings().maximum, 256);
}

// No press follows the typing, so no correction runs before Enter.
TEST_F(GradientDialog, OkTakesTheFieldsUncorrected) {
    run(std::string(kMaxField) + "key Ctrl+X\ntype 500\n");
    EXPECT_EQ(tools::gradient_settings().maximum, 500);
    // The press that starts the typing corrects 0 and 500 to 0 and 256; what is typed after it stays.
    run(std::string(kMinField) + "key Ctrl+X\ntype 9999\n");
    EXPECT_EQ(tools::gradient_settings().minimum, 9999);
    EXPECT_EQ(tools::gradient_settings().maximum, 256);
}

TEST_F(GradientDialog, TheAngleBoxesAreOneRadioGroup) {
    const uint16_t want[4] = {0, 90, 180, 270};
    // Starting from 0 degrees, this order makes every click choose a box that is not yet marked.
    // Box 2 is clicked at y = 122, four pixels below its top.
    for (int i : {2, 1, 3, 0}) {
        run("click 60 " + std::to_string(82 + 20 * i) + "\n");
        EXPECT_EQ(tools::gradient_settings().angle, want[i]);
    }
}

TEST_F(GradientDialog, NoPictureNoDialog) {
    app::state().picture_open = false;
    // An opened dialog would have drawn on the screen, so unchanged display memory shows that the
    // command returned early.
    const std::vector<uint8_t> before = tm.display().mem;
    tools::gradient_command(0);
    EXPECT_EQ(tm.display().mem, before);
}

}  // namespace
