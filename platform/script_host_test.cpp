#include "platform/script_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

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

// Whether pixel (x, y) of a raw PBM snapshot is black.
bool black_in_snapshot(const std::filesystem::path& path, int x, int y) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0;
    in >> magic >> width >> height;
    in.get();  // the one whitespace byte before the rows
    EXPECT_EQ(magic, "P4");
    const int row_bytes = (width + 7) / 8;
    in.seekg(static_cast<std::streamoff>(y) * row_bytes + x / 8, std::ios::cur);
    const int byte = in.get();
    EXPECT_TRUE(in.good()) << path;
    return (byte >> (7 - x % 8)) & 1;
}

// A program in miniature, shaped like the paint program: start-up paints the
// desktop, pausing and looking at the modifiers on the way; the main loop
// polls the mouse and hands a press to a tool that follows the button to its
// release, reads the modifiers there and only then draws its final figure (a
// dot where the button came up).
class ScriptPacing : public ::testing::Test {
protected:
    static constexpr int kDesktopX = 3, kDesktopY = 4;  // the pixel start-up paints

    ScriptPacing() { std::fill(tm.display().mem.begin(), tm.display().mem.end(), 0xFF); }
    ~ScriptPacing() override { std::filesystem::remove(snap); }

    void start_up() {
        platform::mouse_reset();
        platform::delay_ms(1);
        platform::bios_shift_state();
        platform::mouse_show();
        platform::mouse_hide();
        tm.display().set_pixel(kDesktopX, kDesktopY, false);
        platform::mouse_show();
    }

    void main_loop_pass() {
        int x, y;
        if (platform::mouse_state(x, y) == 0) return;
        while (platform::mouse_state(x, y) != 0) {
        }
        shift_at_release = platform::bios_shift_state();
        tm.display().set_pixel(x, y, false);
    }

    void run_until_used_up() {
        try {
            for (;;) main_loop_pass();
        } catch (const platform::ScriptExhausted&) {
        }
    }

    TestMachine tm;
    std::filesystem::path snap = std::filesystem::temp_directory_path() /
                                 ("inkm_pacing_" + std::to_string(::getpid()) + ".pbm");
    int shift_at_release = 0;
};

TEST_F(ScriptPacing, TheFirstActionWaitsForTheFirstInputRequest) {
    tm.queue("snap " + snap.string() + "\n");
    start_up();  // a pause, a shift-state read and pointer calls: none of them asks for input
    EXPECT_FALSE(std::filesystem::exists(snap));
    EXPECT_EQ(tm.host().pending_actions(), 1u);
    run_until_used_up();
    ASSERT_TRUE(std::filesystem::exists(snap));
    EXPECT_TRUE(black_in_snapshot(snap, kDesktopX, kDesktopY));
}

TEST_F(ScriptPacing, ASnapAfterADragSeesTheToolsFinalFigure) {
    tm.queue("drag 10 10 30 20\nsnap " + snap.string() + "\n");
    start_up();
    run_until_used_up();
    ASSERT_TRUE(std::filesystem::exists(snap));
    EXPECT_TRUE(black_in_snapshot(snap, 30, 20));
}

TEST_F(ScriptPacing, AModifierFreedAfterADragIsStillHeldAtTheRelease) {
    tm.queue("hold lshift\ndrag 10 10 30 20\nfree lshift\n");
    start_up();
    run_until_used_up();
    EXPECT_EQ(shift_at_release, platform::kLeftShiftBit);
    EXPECT_EQ(platform::bios_shift_state(), 0);  // freed at the main loop's next poll
}

TEST(ScriptHost, AHoldShowsInTheShiftStateReadBeforeTheMoveAfterIt) {
    TestMachine tm;
    tm.queue("hold lshift\nmove 5 5\n");
    // A loop that reads the modifiers first and the position after them, as a brush does.
    int x = 0, y = 0, shift_with_move = -1;
    while (x != 5) {
        shift_with_move = platform::bios_shift_state();
        platform::mouse_state(x, y);
    }
    EXPECT_EQ(shift_with_move, platform::kLeftShiftBit);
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
    // Reading the shift state applies nothing, so Ctrl still shows.
    EXPECT_EQ(platform::bios_shift_state(), platform::kCtrlBit);
    // Reading the key opened the way for "hold" and the next key; Ctrl is gone.
    EXPECT_EQ(platform::bios_read_key(), 0x1E61);
    EXPECT_EQ(platform::bios_shift_state(), platform::kLeftShiftBit);
    EXPECT_THROW(platform::bios_read_key(), platform::ScriptExhausted);
    EXPECT_EQ(platform::bios_shift_state(), 0);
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
    platform::bios_peek_key();  // applies the wait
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
    EXPECT_THROW(platform::bios_peek_key(), platform::ScriptExhausted);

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
