/*
 * Drives the two pattern dialogs with scripted clicks and keys on a test machine and checks the
 * patterns, files and menu marks they leave behind. A script is queued before its dialog opens,
 * because the call returns only once the dialog has closed, and the click positions fit one window
 * position each. The fixture starts each test from the default pattern table, an open picture, a
 * rebuilt Fill menu and a temporary drive behind T:, so the files written through dir_ are the
 * ones the file selector finds.
 */
#include "editors/pattern_editor.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <optional>
#include <random>

#include "platform/bytes.h"
#include "platform/dos_files.h"
#include "platform/test_drive.h"
#include "platform/test_machine.h"
#include "resources/container.h"
#include "state/config_block.h"
#include "state/state.h"
#include "tests/support/snapshot_text.h"
#include "tools/fill_menu.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using editors::Pattern;

// The table is flat, eight bytes to a pattern, so pattern 20 is bytes 160 to 167. Nothing checks
// k, which must lie below kPatternCount.
Pattern default_pattern(int k) {
    Pattern p{};
    std::copy_n(app::default_patterns().begin() + 8 * k, 8, p.begin());
    return p;
}
// A set bit is a black pixel, so the count runs from 0 to 64.
int black_count(const Pattern& p) {
    int n = 0;
    for (uint8_t b : p) n += std::popcount(b);
    return n;
}

// Borrowed, so the image must outlive the dialog that pastes it. SetUp clears it, which keeps a
// pointer to one test's local images out of the next test.
const canvas::ImageBlock* g_clip = nullptr;
const canvas::ImageBlock* test_clipboard() { return g_clip; }

// Edit fill run at (100, 100): its bottom-row buttons and its 8 x 8 grid from (110, 130).
constexpr const char* kFillOk = "click 124 224\n";
constexpr const char* kFillCancel = "click 180 224\n";
constexpr const char* kFillClear = "click 244 224\n";
constexpr const char* kFillInvert = "click 304 224\n";
constexpr const char* kFillPaste = "click 360 224\n";
// Cells are 8 pixels wide and the extra 4 aims at the middle of one: cell (7, 7) is clicked at
// (170, 190).
std::string fill_cell(int c, int r, bool right = false) {
    return "click " + std::to_string(114 + 8 * c) + " " + std::to_string(134 + 8 * r) + (right ? " right\n" : "\n");
}
// Edit patterns at (64, 64)-(455, 226): pattern button k, the bottom row, and
// its Edit fill at (112, 112).
std::string pattern_button(int k) {
    // Nineteen buttons to a row, 20 pixels apart: button 30 is column 11 of row 1, at (300, 172).
    return "click " + std::to_string(80 + 20 * (k % 19)) + " " + std::to_string(152 + 20 * (k / 19)) + "\n";
}
constexpr const char* kOk = "click 88 210\n";
constexpr const char* kCancel = "click 144 210\n";
constexpr const char* kEdit = "click 200 210\n";
constexpr const char* kSave = "click 264 210\n";
constexpr const char* kLoad = "click 320 210\n";
// The same buttons as kFillInvert and kFillOk, moved by 12 both ways because this window opens at
// (112, 112) and not at (100, 100): 304 + 12 = 316 and 224 + 12 = 236.
constexpr const char* kInnerInvert = "click 316 236\n";
constexpr const char* kInnerOk = "click 136 236\n";
// Belongs right after kLoad or kSave, when the file selector is up; the click position depends on
// the fixed corner where set_files.cpp opens it.
std::string choose_file(std::string_view name) { return "click 238 86\ntype " + std::string(name) + "\nkey Enter\nwait 10\n"; }

class PatternEditor : public ::testing::Test {
protected:
    void SetUp() override {
        drive_.emplace("inkm_ptn_");
        dir_ = drive_->dir;
        app::reset_state();
        app::config() = app::shipped_config();
        app::AppState& s = app::state();
        s.patterns = app::default_patterns();
        s.picture_open = true;
        s.files_directory = "T:\\";
        tools::build_fill_menu();
        tools::reset_fill_menu();
        editors::set_clipboard_image_hook(test_clipboard);
        g_clip = nullptr;
    }
    void TearDown() override {
        editors::set_clipboard_image_hook(nullptr);
        app::reset_state();
        drive_.reset();
    }
    // The script must end by closing the dialog. An action still pending means that an earlier one
    // closed it, so the later clicks tested nothing.
    bool fill(Pattern& p, const std::string& script) {
        tm.queue(script);
        const bool answer = editors::edit_fill(p, 100, 100);
        EXPECT_EQ(tm.host().pending_actions(), 0u) << "the dialog ended before its script";
        return answer;
    }
    void patterns(const std::string& script) {
        tm.queue(script);
        editors::edit_patterns_command(0);
        EXPECT_EQ(tm.host().pending_actions(), 0u) << "the dialog ended before its script";
    }
    // Goes round save_set so that a test can store an entry of the wrong length. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void write_pattern_set(const std::string& name, const Bytes& data) {
        const std::string p = (dir_ / name).string();
        ASSERT_TRUE(res::create(p, "Inkwellington pattern set"));
        ASSERT_TRUE(res::open(p)->add("PTRN", 0, data));
    }
    platform::TestMachine tm;
    std::optional<platform::TestDrive> drive_;
    fs::path dir_;
};

TEST_F(PatternEditor, InvertGivesTheComplementOfEveryDefaultPattern) {
    for (int k = 0; k < app::kPatternCount; ++k) {
        Pattern p = default_pattern(k);
        ASSERT_TRUE(fill(p, std::string(kFillInvert) + kFillOk)) << k;
        // The cast matters: ~ works on int, so ~0xAA is negative and equals no byte until it is
        // cut back to 0x55.
        for (size_t r = 0; r < 8; ++r) EXPECT_EQ(p[r], static_cast<uint8_t>(~default_pattern(k)[r])) << k;
        EXPECT_EQ(black_count(p), 64 - black_count(default_pattern(k))) << k;
    }
}

TEST_F(PatternEditor, CellsClearAndCancel) {
    Pattern p = default_pattern(20);
    // One cell per press: the left button sets it, the right clears it.
    ASSERT_TRUE(fill(p, std::string(kFillClear) + fill_cell(0, 0) + fill_cell(7, 7) + fill_cell(3, 2) +
                            fill_cell(3, 2, true) + kFillOk));
    // The leftmost pixel is the high bit: cell (0, 0) gives 0x80 in row 0 and cell (7, 7) gives
    // 0x01 in row 7. Cell (3, 2) was set and then cleared, so row 2 is 0.
    EXPECT_EQ(p, (Pattern{0x80, 0, 0, 0, 0, 0, 0, 0x01}));
    // Cancel answers 0; the caller's copy is its own to throw away.
    Pattern q = default_pattern(5);
    EXPECT_FALSE(fill(q, std::string(kFillInvert) + kFillCancel));
}

TEST_F(PatternEditor, PasteTakesTheClipboardsTopLeftEightByEight) {
    auto image_of = [](int w, int h, uint8_t fill_byte) { return *canvas::ImageBlock::create(w, h, fill_byte); };
    // 16 x 9, row r's first byte r * 17, its second byte anything.
    canvas::ImageBlock rows = image_of(16, 9, 0x0F);
    // Each row gets its own value, so a swapped or skipped row shows. Row 8 and the second bytes
    // lie outside the 8 x 8 corner and must not reach the pattern.
    for (int r = 0; r < 9; ++r) rows.row(r)[0] = static_cast<uint8_t>(r * 17);
    const canvas::ImageBlock seven_wide = image_of(7, 8, 0xFF), seven_tall = image_of(8, 7, 0xFF),
                             white = image_of(8, 8, 0xFF);
    Pattern from_rows{};
    // A set image bit is white and a set pattern bit is black, hence the complement: row 3 holds
    // 0x33 and gives 0xCC.
    for (size_t r = 0; r < 8; ++r) from_rows[r] = static_cast<uint8_t>(~(r * 17));
    // The sizes sit on both sides of the limit: 7 is refused in either direction, and exactly 8 x
    // 8 is accepted. A refused paste must leave pattern 20 as it was.
    const struct {
        const char* what;
        const canvas::ImageBlock* clip;
        const char* alert;  // none: pasted
        Pattern want;
    } cases[] = {
        {"no clipboard", nullptr, "The clipboard is empty", default_pattern(20)},
        {"7 pixels wide", &seven_wide, "Clipboard image is too small", default_pattern(20)},
        {"7 pixels tall", &seven_tall, "Clipboard image is too small", default_pattern(20)},
        {"8 x 8 all white", &white, nullptr, Pattern{}},
        {"16 x 9", &rows, nullptr, from_rows},
    };
    const std::string snap = (dir_ / "alert.pbm").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_clip = c.clip;
        Pattern p = default_pattern(20);
        // For a refused paste the snapshot is taken while the alert is up; Enter then dismisses it
        // so that the click on Ok reaches the dialog.
        fill(p, std::string(kFillPaste) + (c.alert ? "snap " + snap + "\nkey Enter\n" : "") + kFillOk);
        EXPECT_EQ(p, c.want);
        if (c.alert) {
            const auto shot = test_support::read_snapshot(snap);
            ASSERT_TRUE(shot);
            EXPECT_TRUE(test_support::shows_text(*shot, 96, 90, c.alert));
        }
    }
}

TEST_F(PatternEditor, OkRebuildsTheFillMenuWithTheMarkWhereTheDialogLeftIt) {
    // Pattern 30 inverted through Edit fill, pattern 7 selected last.
    patterns(pattern_button(30) + kEdit + kInnerInvert + kInnerOk + pattern_button(7) + kOk);
    const app::AppState& s = app::state();
    Pattern want = default_pattern(30);
    for (uint8_t& b : want) b = static_cast<uint8_t>(~b);
    // Pattern 30 starts at byte 240 of the table.
    EXPECT_TRUE(std::equal(want.begin(), want.end(), s.patterns.begin() + 8 * 30));
    EXPECT_EQ(s.current_pattern, 7);
    for (int k = 0; k < app::kPatternCount; ++k)
        EXPECT_EQ(tools::fill_menu().items[static_cast<size_t>(k)].cell->selected, k == 7 ? 255 : 0) << k;
    // The swatch's rows inside its border hold the new pattern.
    const canvas::ImageBlock* sw = tools::swatch(30);
    ASSERT_TRUE(sw);
    // Byte 1 covers pixels 8 to 15, clear of the left border. The pattern repeats from the
    // swatch's top edge, not from inside the border, so row 9 shows pattern row 1.
    for (int j = 1; j < 31; ++j) EXPECT_EQ(sw->row(j)[1], want[static_cast<size_t>(j % 8)]) << j;

    // Cancel after the same edits changes nothing.
    const app::PatternTable before = s.patterns;
    patterns(pattern_button(31) + kEdit + kInnerInvert + kInnerOk + pattern_button(2) + kCancel);
    EXPECT_EQ(s.patterns, before);
    EXPECT_EQ(s.current_pattern, 7);
}

TEST_F(PatternEditor, LoadTakesThe304BytesOfTheEntryAndSelectsPatternZero) {
    Bytes long_entry(305);
    // Steps of 7 modulo 256 repeat only after 256 bytes, so a table loaded from a shifted offset
    // would not compare equal.
    for (size_t i = 0; i < long_entry.size(); ++i) long_entry[i] = static_cast<uint8_t>(i * 7 + 1);
    write_pattern_set("LONG.PTN", long_entry);
    // One byte short of the 38 patterns of 8 bytes.
    write_pattern_set("SHORT.PTN", Bytes(303, 0xAA));
    const struct {
        const char* what;
        const char* file;
        bool loads;
    } cases[] = {{"305 bytes", "LONG.PTN", true}, {"303 bytes", "SHORT.PTN", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app::state().patterns = app::default_patterns();
        // Neither 12 nor the 9 clicked below is the expected 0, so the final check cannot pass on
        // a left-over value.
        app::state().current_pattern = 12;
        // Pattern 9 selected before the load; Ok right after it.
        patterns(pattern_button(9) + kLoad + choose_file(c.file) + (c.loads ? "" : "key Enter\n") + kOk);
        const app::AppState& s = app::state();
        if (c.loads)
            EXPECT_TRUE(std::equal(s.patterns.begin(), s.patterns.end(), long_entry.begin()));
        else
            EXPECT_EQ(s.patterns, app::default_patterns());
        EXPECT_EQ(s.current_pattern, 0) << "after a load the selected pattern is 0";
    }
}

TEST_F(PatternEditor, SaveThenLoadGivesTheSameTable) {
    // The inverted pattern makes the saved table differ from the default one. The extension typed
    // here is replaced, so the file to look for is SET.PTN.
    patterns(pattern_button(3) + kEdit + kInnerInvert + kInnerOk + kSave + choose_file("SET.XYZ") + kOk);
    const app::PatternTable saved = app::state().patterns;
    ASSERT_TRUE(fs::exists(dir_ / "SET.PTN"));
    auto f = res::open((dir_ / "SET.PTN").string(), res::Access::ReadOnly);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->read_header()->description, "Inkwellington pattern set");
    const auto data = f->load_entry("PTRN", 0);
    ASSERT_TRUE(data && data->size() == 304u);
    EXPECT_TRUE(std::equal(data->begin(), data->end(), saved.begin()));

    // Back to the defaults, so that only the file can bring the saved table back.
    app::state().patterns = app::default_patterns();
    patterns(std::string(kLoad) + choose_file("SET.PTN") + kOk);
    EXPECT_EQ(app::state().patterns, saved);
}

// No script is queued, so each call has to return by itself without waiting for input.
TEST_F(PatternEditor, NothingWithoutAPicture) {
    app::state().picture_open = false;
    Pattern p = default_pattern(4);
    EXPECT_FALSE(editors::edit_fill(p, 100, 100));
    editors::edit_patterns_command(0);
    tools::fill_menu_command(9);
    EXPECT_EQ(app::state().current_pattern, 0);
}

}  // namespace
