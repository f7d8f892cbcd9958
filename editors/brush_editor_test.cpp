#include "editors/brush_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "editors/set_files.h"
#include "platform/bytes.h"
#include "platform/dos_files.h"
#include "platform/test_drive.h"
#include "platform/test_machine.h"
#include "resources/container.h"
#include "state/config_block.h"
#include "state/state.h"
#include "tests/support/snapshot_text.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Record = std::array<uint8_t, app::kBrushRecordBytes>;

// Decodes the record by itself instead of calling the editor, so a mistake in the editor's bit
// order would not cancel out in the checks.
bool has_pixel(std::span<const uint8_t> record, int x, int y) {
    return (record[4 + static_cast<size_t>(2 * y + x / 8)] & (0x80 >> (x % 8))) != 0;
}
// A view into the table, not a copy: the table must outlive it.
std::span<const uint8_t> brush(const app::BrushTable& t, int k) {
    return std::span(t).subspan(static_cast<size_t>(k) * app::kBrushRecordBytes, app::kBrushRecordBytes);
}

// The fourth case takes the width from one pixel and the height from another, which a header based
// on the last pixel alone would get wrong. Column 8 is the first one stored in a row's second
// byte.
TEST(BrushExtent, TheHeaderFollowsTheLastColumnAndRowHoldingAPixel) {
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> pixels;
        int width_less_1, height_less_1;
    } cases[] = {
        {"empty", {}, 0, 0},
        {"only (0, 0)", {{0, 0}}, 0, 0},
        {"only (15, 15)", {{15, 15}}, 15, 15},
        {"column 3 in row 0 and row 9 in column 0", {{3, 0}, {0, 9}}, 3, 9},
        {"column 8, the second byte", {{8, 2}}, 8, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Record r{};
        le::put16(r, 0, 9);  // a stale header must not survive
        le::put16(r, 2, 9);
        for (auto [x, y] : c.pixels) editors::set_shape_pixel(r, x, y, true);
        editors::recompute_extent(r);
        EXPECT_EQ(le::get16(r, 0), c.width_less_1);
        EXPECT_EQ(le::get16(r, 2), c.height_less_1);
    }
    // The default table's headers are what its rows give.
    const app::BrushTable& defaults = app::default_brushes();
    for (int k = 0; k < app::kBrushCount; ++k) {
        Record r{};
        std::copy_n(brush(defaults, k).begin(), r.size(), r.begin());
        editors::recompute_extent(r);
        // Compares the whole record, so this also shows that the rows come through untouched.
        EXPECT_TRUE(std::equal(r.begin(), r.end(), brush(defaults, k).begin())) << "brush " << k;
    }
}

// The dialog at (56, 56)-(304, 202): brush button k at (64 + 24k, 80), the
// grid from (64, 106) with cells of 4 pixels, the buttons in the bottom row.
std::string click_button(int k) { return "click " + std::to_string(72 + 24 * k) + " 88\n"; }
// Two pixels into the cell, clear of its edges: cell (15, 15) is (126, 168). Only the coordinates
// are returned, so that a script can use them in a click or as either end of a drag.
std::string cell(int x, int y) { return std::to_string(66 + 4 * x) + " " + std::to_string(108 + 4 * y); }
// Each button starts 8 pixels after the one before it ends, so a longer caption moves all those to
// its right and these positions with them.
constexpr const char* kOk = "click 80 186\n";
constexpr const char* kCancel = "click 136 186\n";
constexpr const char* kLoad = "click 200 186\n";
constexpr const char* kSave = "click 256 186\n";
// The file selector at (48, 48): its name field, typed into and taken with Enter.
std::string choose_file(std::string_view name) { return "click 238 86\ntype " + std::string(name) + "\nkey Enter\nwait 10\n"; }

// Gives each test a fresh state with the default brushes, brush 4 selected and a temporary drive.
// T: is that drive, so a name typed in the file selector ends up in dir_.
class BrushEditor : public ::testing::Test {
protected:
    void SetUp() override {
        drive_.emplace("inkm_brush_");
        dir_ = drive_->dir;
        app::reset_state();
        app::config() = app::shipped_config();
        app::AppState& s = app::state();
        s.brushes = app::default_brushes();
        s.current_brush = 4;
        s.picture_open = true;
        s.files_directory = "T:\\";
    }
    void TearDown() override {
        app::reset_state();
        drive_.reset();
    }
    // Runs the dialog over the script; it must end by itself.
    void run(const std::string& script) {
        // The script has to be queued first, because set_brush_command returns only when the
        // dialog has closed.
        tm.queue(script);
        editors::set_brush_command(0);
        EXPECT_EQ(tm.host().pending_actions(), 0u) << "the dialog ended before its script";
    }
    // A brush set whose record k holds only pixel (k, 15 - k), written with the container's own calls.
    app::BrushTable write_diagonal_set(const std::string& name) {
        app::BrushTable t{};
        for (int k = 0; k < app::kBrushCount; ++k) {
            auto r = std::span(t).subspan(static_cast<size_t>(k) * 36, 36);
            // For k = 3 the pixel is (3, 12): byte 4 + 24 = 28, bit 0x10, with 3 and 12 in the
            // header. No two records are alike, so a load that mixed them up would show.
            r[4 + static_cast<size_t>(2 * (15 - k) + k / 8)] = static_cast<uint8_t>(0x80 >> (k % 8));
            le::put16(r, 0, static_cast<uint16_t>(k));
            le::put16(r, 2, static_cast<uint16_t>(15 - k));
        }
        const std::string p = (dir_ / name).string();
        EXPECT_TRUE(res::create(p, "Inkwellington brush set"));
        auto f = res::open(p);
        EXPECT_TRUE(f && f->add("BRSH", 0, t));
        return t;
    }
    platform::TestMachine tm;
    std::optional<platform::TestDrive> drive_;
    fs::path dir_;
};

// The one-step drag makes track_cells fill in the cells between two polls. Both drags must leave
// the header right: column 10 and row 5 come from the painted row, while row 0 keeps only pixels
// 4-7.
TEST_F(BrushEditor, LeftDragPaintsEveryCellEnteredAndRightDragErases) {
    // Brush 4 is row 0, pixels 0-7. A quick drag over row 5 (one move
    // across nine cells) paints them all; the right button erases row 0's
    // first four pixels, whatever the press meets.
    run("drag " + cell(2, 5) + " " + cell(10, 5) + " steps 1\n" + "drag " + cell(0, 0) + " " + cell(3, 0) +
        " right\n" + kOk);
    const auto b = brush(app::state().brushes, 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool want = (y == 0 && x >= 4 && x <= 7) || (y == 5 && x >= 2 && x <= 10);
            ASSERT_EQ(has_pixel(b, x, y), want) << x << "," << y;
        }
    EXPECT_EQ(le::get16(b, 0), 10);
    EXPECT_EQ(le::get16(b, 2), 5);
    EXPECT_EQ(app::state().current_brush, 4);
}

// A move that leaves the grid or comes back into it between two polls
// passes over the cells to its edge: they are painted too.
TEST_F(BrushEditor, AQuickDragOutOfAndIntoTheGridPaintsTheCellsToItsEdge) {
    // Brush 4 is row 0, pixels 0-7. Out of the grid to the right along row
    // 9 in one move, and out below down column 12; then, the button held,
    // out past the left edge along row 14, down outside, and back in along
    // row 2 to cell 3.
    const auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    run("drag " + cell(4, 9) + " " + at(300, 108 + 4 * 9) + " steps 1\n" +  //
        "drag " + cell(12, 4) + " " + at(114, 300) + " steps 1\n" +           //
        "move " + cell(3, 14) + "\ndown left\nmove " + at(20, 108 + 4 * 14) + "\nmove " + at(20, 108 + 4 * 2) +
        "\nmove " + cell(3, 2) + "\nup left\n" + kOk);
    const auto b = brush(app::state().brushes, 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool want = (y == 0 && x <= 7) || (y == 9 && x >= 4) || (x == 12 && y >= 4) ||
                              (y == 14 && x <= 3) || (y == 2 && x <= 3);
            ASSERT_EQ(has_pixel(b, x, y), want) << x << "," << y;
        }
}

TEST_F(BrushEditor, OkMakesTheWorkingCopyLiveAndCancelDiscardsIt) {
    const struct {
        const char* what;
        bool load, ok;
    } cases[] = {{"edit, Cancel", false, false}, {"load, Cancel", true, false}, {"load, Ok", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every pass starts from the defaults, since the last case makes its loaded table live.
        app::state().brushes = app::default_brushes();
        app::state().current_brush = 4;
        const app::BrushTable loaded = write_diagonal_set("DIAG.BRS");
        std::string script = c.load ? std::string(kLoad) + choose_file("DIAG.BRS") : "click " + cell(9, 9) + "\n";
        // Changing the selection as well shows that Ok stores the table and the brush number
        // together and that Cancel drops both.
        script += click_button(6);
        script += c.ok ? kOk : kCancel;
        run(script);
        EXPECT_EQ(app::state().brushes, c.ok ? loaded : app::default_brushes());
        EXPECT_EQ(app::state().current_brush, c.ok ? 6 : 4);
    }
}

TEST_F(BrushEditor, SaveWritesTheConfiguredExtensionWhateverIsTyped) {
    // An edit, saved, then Cancel: the file holds the edit, the live table not.
    run("click " + cell(15, 15) + "\n" + kSave + choose_file("MINE.TXT") + kCancel);
    EXPECT_FALSE(fs::exists(dir_ / "MINE.TXT"));
    ASSERT_TRUE(fs::exists(dir_ / "MINE.BRS"));
    auto f = res::open((dir_ / "MINE.BRS").string(), res::Access::ReadOnly);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->read_header()->description, "Inkwellington brush set");
    EXPECT_EQ(f->read_header()->count, 1);
    const auto data = f->load_entry("BRSH", 0);
    ASSERT_TRUE(data);
    // Eight records of 36 bytes.
    ASSERT_EQ(data->size(), 288u);
    app::BrushTable want = app::default_brushes();
    // Brush 4 with pixel (15, 15) added: 15 wide and 16 tall.
    want[4 * 36 + 4 + 2 * 15 + 1] = 0x01;
    le::put16(want, 4 * 36, 15);
    le::put16(want, 4 * 36 + 2, 15);
    EXPECT_TRUE(std::equal(data->begin(), data->end(), want.begin()));
    EXPECT_EQ(app::state().brushes, app::default_brushes());

    // Another extension configured; an existing file is kept when the overwrite is declined.
    app::config().set_text(app::kBrushExtension, "BRU");
    // With the new extension the same typed name gives a different file, so MINE.BRS does not
    // stand in the way.
    run(std::string(kSave) + choose_file("MINE") + kOk);
    EXPECT_TRUE(fs::exists(dir_ / "MINE.BRU"));
    const auto before = platform::read_whole_file((dir_ / "MINE.BRU").string());
    // The click at (1, 1) makes the table differ from the saved one; without it an overwrite would
    // write the same bytes and go unnoticed.
    run("click " + cell(1, 1) + "\n" + kSave + choose_file("MINE") + "key Esc\n" + kCancel);
    EXPECT_EQ(platform::read_whole_file((dir_ / "MINE.BRU").string()), before);
}

TEST_F(BrushEditor, AFileThatIsNoBrushSetIsRefusedAndChangesNothing) {
    const auto table = [](size_t size, uint8_t fill) { return Bytes(size, fill); };
    Bytes wide(288, 0);
    // The entry's size and tag are those of a good set, so only a check of the header can refuse
    // it.
    le::put16(wide, 36 * 3, 16);  // brush 3 claims 17 columns
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"not a resource file", [](const std::string& p) { std::ofstream(p) << "just some text, long enough to be read as a header....................."; }},
        {"a pattern set", [&](const std::string& p) {
             res::create(p, "Inkwellington pattern set");
             res::open(p)->add("PTRN", 0, table(304, 0x55));
         }},
        {"an entry of 287 bytes", [&](const std::string& p) {
             res::create(p, "Inkwellington brush set");
             res::open(p)->add("BRSH", 0, table(287, 0xFF));
         }},
        {"a truncated entry", [&](const std::string& p) {
             res::create(p, "Inkwellington brush set");
             res::open(p)->add("BRSH", 0, table(288, 0xFF));
             // The entry was added at its full 288 bytes and the file is cut to 285 afterwards, so
             // the entry cannot be whole.
             fs::resize_file(p, 75 + 10 + 200);
         }},
        {"a shape wider than 16", [&](const std::string& p) {
             res::create(p, "Inkwellington brush set");
             res::open(p)->add("BRSH", 0, wide);
         }},
    };
    const std::string snap = (dir_ / "alert.pbm").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make((dir_ / "BAD.BRS").string());
        // The snapshot is taken while the alert is up, and Enter then closes it. Ending with Ok,
        // not Cancel, makes the working table live, so a refused file that had changed part of it
        // would show in the next check.
        run(std::string(kLoad) + choose_file("BAD.BRS") + "snap " + snap + "\nkey Enter\n" + kOk);
        EXPECT_EQ(app::state().brushes, app::default_brushes());
        const auto shot = test_support::read_snapshot(snap);
        ASSERT_TRUE(shot);
        EXPECT_TRUE(test_support::shows_text(*shot, 96, 90, "Error reading file"));
    }
}

}  // namespace
