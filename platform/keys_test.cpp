/*
 * Checks key translation from both ends: script names taken through parse_key_name and bios_word
 * to the final word, and keystrokes built by hand and given straight to bios_word. Further tests
 * cover names that must be refused and the code page conversion in both directions.
 */
#include "platform/keys.h"

#include <gtest/gtest.h>

namespace {

using platform::bios_word;
using platform::parse_key_name;

// Every key the program names reaches it as the PC keyboard BIOS word.
TEST(Keys, ScriptNamesGiveBiosWords) {
    struct Case {
        const char* name;
        uint16_t word;
    };
    // Alt+N and Alt+n must give the same word, while "a" and "A" must differ.
    const Case cases[] = {
        {"a", 0x1E61},          {"A", 0x1E41},         {"5", 0x0635},
        {".", 0x342E},          {"Enter", 0x1C0D},     {"Esc", 0x011B},
        {"Backspace", 0x0E08},  {"Tab", 0x0F09},       {"Space", 0x3920},
        {"Up", 0x4800},         {"Down", 0x5000},      {"Left", 0x4B00},
        {"Right", 0x4D00},      {"Home", 0x4700},      {"End", 0x4F00},
        {"PgUp", 0x4900},       {"PgDn", 0x5100},      {"Ins", 0x5200},
        {"Del", 0x5300},        {"F1", 0x3B00},        {"F10", 0x4400},
        {"F12", 0x8600},        {"Alt+N", 0x3100},     {"Alt+n", 0x3100},
        {"Alt+Q", 0x1000},      {"Alt+M", 0x3200},     {"Alt+1", 0x7800},
        {"Alt+9", 0x8000},      {"Alt+0", 0x8100},     {"Ctrl+X", 0x2D18},
        {"Ctrl+Left", 0x7300},  {"Ctrl+Right", 0x7400}, {"Ctrl+Home", 0x7700},
        {"Ctrl+End", 0x7500},   {"Ctrl+PgUp", 0x8400},  {"Ctrl+PgDn", 0x7600},
        {"Shift+Tab", 0x0F00},  {"Shift+a", 0x1E41},    {"Ctrl+Enter", 0x1C0A},
    };
    for (const Case& c : cases) {
        auto k = parse_key_name(c.name);
        // ASSERT leaves the test at once, so the empty optional is not dereferenced below; the
        // remaining cases are then not run.
        ASSERT_TRUE(k) << c.name;
        auto w = bios_word(*k);
        ASSERT_TRUE(w) << c.name;
        EXPECT_EQ(*w, c.word) << c.name;
    }
}

TEST(Keys, AltLettersFollowTheShortcutScanCodes) {
    // Q..P are 0x10..0x19, A..L 0x1E..0x26, Z..M 0x2C..0x32.
    const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // Scan codes rise by one along each letter row, so the first code and the index are enough:
    // 'c' is 0x2C + 2, giving 0x2E00.
    const uint16_t first[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; rows[r][i]; ++i) {
            platform::KeyStroke k{platform::Key::Char, static_cast<uint8_t>(rows[r][i]),
                                  platform::kAlt};
            EXPECT_EQ(bios_word(k), static_cast<uint16_t>((first[r] + i) << 8)) << rows[r][i];
        }
    }
}

TEST(Keys, RefusesWhatNoKeyTypes) {
    // "Enter2" and "F13" match no whole name and are too long for a single character.
    for (const char* bad : {"", "Alt+", "Enter2", "ab", "F13"}) EXPECT_FALSE(parse_key_name(bad)) << bad;
}

TEST(Keys, CodePage437RoundTrips) {
    // The counter is an int because a uint8_t could never reach 0x100 and end the loop.
    for (int c = 0x20; c < 0x100; ++c) {
        // 0x7F does not come back: cp437_from_unicode gives 0 for it.
        if (c == 0x7F) continue;
        char32_t u = platform::unicode_from_cp437(static_cast<uint8_t>(c));
        EXPECT_EQ(platform::cp437_from_unicode(u), c) << c;
    }
    EXPECT_EQ(platform::cp437_from_unicode(U'é'), 0x82);
    EXPECT_EQ(platform::cp437_from_unicode(U'€'), 0);  // not in the code page
    // A non-ASCII character typed has no scan code: its word is the character.
    EXPECT_EQ(bios_word({platform::Key::Char, 0x82, 0}), 0x0082);
}

}  // namespace
