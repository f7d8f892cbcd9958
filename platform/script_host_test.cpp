#include "platform/script_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/keys.h"
#include "platform/test_machine.h"

namespace {

using platform::ScriptAction;
using platform::TestMachine;

struct MouseSample {
    int x, y;
    uint8_t buttons;
};

// Polls the mouse until the script runs out, recording every poll.
std::vector<MouseSample> record_polls(TestMachine&) {
    std::vector<MouseSample> seen;
    try {
        for (;;) {
            int x, y;
            uint8_t b = platform::mouse_state(x, y);
            seen.push_back({x, y, b});
        }
    } catch (const platform::ScriptExhausted&) {
    }
    return seen;
}

TEST(ScriptHost, EveryPressIsSeenByAPollBeforeItsRelease) {
    TestMachine tm;
    tm.queue("click 100 50\ndrag 10 10 30 20 right steps 2\n");
    auto seen = record_polls(tm);
    // Collapse runs of equal samples: what a program polling fast would see change.
    std::vector<MouseSample> changes;
    for (const auto& s : seen)
        if (changes.empty() || changes.back().x != s.x || changes.back().y != s.y ||
            changes.back().buttons != s.buttons)
            changes.push_back(s);
    const std::vector<MouseSample> expected = {
        {100, 50, 0}, {100, 50, 1}, {100, 50, 0},          // click
        {10, 10, 0},  {10, 10, 2},  {20, 15, 2}, {30, 20, 2}, {30, 20, 0},  // drag
    };
    ASSERT_EQ(changes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(changes[i].x, expected[i].x) << i;
        EXPECT_EQ(changes[i].y, expected[i].y) << i;
        EXPECT_EQ(changes[i].buttons, expected[i].buttons) << i;
    }
}

TEST(ScriptHost, PointerStaysInsideTheDriverRange) {
    TestMachine tm;
    platform::mouse_reset();
    platform::mouse_set_x_range(0, 632);
    platform::mouse_set_y_range(1, 472);
    tm.queue("move 700 0\n");
    auto seen = record_polls(tm);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().x, 632);
    EXPECT_EQ(seen.back().y, 1);
}

TEST(ScriptHost, KeyShowsItsModifiersUntilTheNextAction) {
    TestMachine tm;
    tm.queue("key Ctrl+Right\nhold lshift\nkey a\nfree lshift\n");
    EXPECT_EQ(platform::bios_read_key(), 0x7400);
    EXPECT_EQ(tm.machine().keyboard.shift, platform::kCtrlBit);
    // Reading the key opened the way for "hold" and the next key; Ctrl is gone.
    EXPECT_EQ(platform::bios_read_key(), 0x1E61);
    EXPECT_EQ(tm.machine().keyboard.shift, platform::kLeftShiftBit);
    EXPECT_THROW(platform::bios_shift_state(), platform::ScriptExhausted);
    EXPECT_EQ(tm.machine().keyboard.shift, 0);
}

TEST(ScriptHost, AnUnreadKeyHoldsTheScriptForAHundredMilliseconds) {
    TestMachine tm;
    tm.queue("key a\nmove 5 5\nwait 100\n");
    int x = 0, y = 0;
    uint32_t start = platform::clock_ms();
    while (x != 5) platform::mouse_state(x, y);
    EXPECT_GE(platform::clock_ms() - start, 100u);
    EXPECT_LE(platform::clock_ms() - start, 102u);
    // The key is still waiting, as keys do.
    EXPECT_EQ(platform::bios_peek_key(), 0x1E61);
}

TEST(ScriptHost, WaitAndDelaysMoveTheVirtualClock) {
    TestMachine tm;
    tm.queue("wait 500\nmove 1 1\nwait 100\n");
    uint32_t start = platform::clock_ms();
    platform::bios_shift_state();  // applies the wait
    platform::delay_ms(300);
    EXPECT_EQ(platform::clock_ms() - start, 300u);
    int x = 0, y = 0;
    while (x != 1) platform::mouse_state(x, y);
    EXPECT_GE(platform::clock_ms() - start, 500u);
    EXPECT_LE(platform::clock_ms() - start, 502u);
}

TEST(ScriptHost, TypeQueuesEveryCharacterAndBeepsAreLogged) {
    TestMachine tm;
    tm.queue("type Hi #1\nwait 100\n");
    std::string got;
    for (int i = 0; i < 5; ++i) got += static_cast<char>(platform::bios_read_key() & 0xFF);
    EXPECT_EQ(got, "Hi #1");
    platform::speaker_on(220);
    platform::delay_ms(5);
    platform::speaker_off();
    ASSERT_FALSE(tm.host().log_lines().empty());
    EXPECT_EQ(tm.host().log_lines().back(), "beep 220 5");
}

TEST(ScriptHost, BadLinesAreReportedWithTheirNumber) {
    const char* bad[] = {"jump 1 2", "move 1", "click 1 2 middle", "down", "key Nope",
                         "drag 1 2 3", "drag 1 2 3 4 steps 0", "hold meta", "wait -5", "snap"};
    for (const char* line : bad) {
        std::vector<ScriptAction> out;
        std::string error;
        std::string text = std::string("# comment\nmove 1 1\n") + line + "\n";
        EXPECT_FALSE(platform::parse_script(text, out, error)) << line;
        EXPECT_EQ(error.rfind("line 3:", 0), 0u) << line << " -> " << error;
    }
}

TEST(ScriptHost, SnapshotIsARawPbmWithOneForBlack) {
    TestMachine tm(platform::DisplayKind::Ega);
    auto& d = tm.display();
    std::fill(d.mem.begin(), d.mem.end(), 0xFF);  // all white
    d.set_pixel(0, 0, false);                      // one black pixel top-left
    auto path = std::filesystem::temp_directory_path() / "inkm_snap_test.pbm";
    tm.queue("snap " + path.string() + "\n");
    EXPECT_THROW(platform::bios_shift_state(), platform::ScriptExhausted);

    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string header = "P4\n640 350\n";
    ASSERT_EQ(data.size(), header.size() + 80u * 350u);
    EXPECT_EQ(data.substr(0, header.size()), header);
    EXPECT_EQ(static_cast<uint8_t>(data[header.size()]), 0x80);
    EXPECT_EQ(static_cast<uint8_t>(data[header.size() + 1]), 0x00);

    // netpbm reads it as the same picture.
    if (std::system("command -v pamfile >/dev/null 2>&1") == 0) {
        std::string cmd = "pamfile " + path.string() + " 2>&1";
        std::FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[256] = {};
        size_t n = std::fread(buf, 1, sizeof buf - 1, p);
        pclose(p);
        std::string out(buf, n);
        EXPECT_NE(out.find("640 by 350"), std::string::npos) << out;
    }
    std::filesystem::remove(path);
}

}  // namespace
