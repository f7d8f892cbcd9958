/*
 * Plays scripted mouse and key input into the menu bar and checks which item handlers ran, what
 * the screen showed while a box was open, and that the screen came back once it closed. Mouse
 * tests go through play(), which polls the script to the first press and hands it to open_menu;
 * snapshots the script takes while the menu is modal are read back and compared pixel by pixel.
 * Handlers append to the global g_runs and the bar is shared by the whole run, so the fixture
 * resets both before each test.
 */
#include "ui/menu_bar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "canvas/screen.h"
#include "platform/test_machine.h"

namespace {

namespace fs = std::filesystem;
using ui::Point;
using ui::Rect;

// A handler is a plain function pointer and cannot capture a fixture, so the indexes handlers
// receive collect here in call order.
std::vector<int> g_runs;
void record(int item) { g_runs.push_back(item); }
// The offset tells the menus apart: item 1 of the second menu records 101, where record() would
// give 1.
void record_second_menu(int item) { g_runs.push_back(100 + item); }

ui::MenuItem item(std::string_view label, ui::MenuHandler handler = record, ui::MenuCell* cell = nullptr) {
    ui::MenuItem i;
    ui::set_label(i, label);
    i.handler = handler;
    i.cell = cell;
    return i;
}

// A snapshot the script host wrote: raw PBM, 1 = black.
struct Snapshot {
    int width = 0, height = 0;
    std::vector<uint8_t> bits;
    bool black(int x, int y) const {
        // Rows are padded to whole bytes and the leftmost pixel is the high bit: at width 640,
        // (79, 11) is bit 0 of byte 11 * 80 + 9 = 889. The point must lie inside the picture.
        return (bits[static_cast<size_t>(y * ((width + 7) / 8) + x / 8)] >> (7 - x % 8)) & 1;
    }
};

Snapshot read_snapshot(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    Snapshot s;
    in >> magic >> s.width >> s.height;
    // Exactly one whitespace byte separates the height from the pixels; left in the stream, it
    // would shift the whole bitmap by eight pixels.
    in.get();
    s.bits.resize(static_cast<size_t>((s.width + 7) / 8 * s.height));
    in.read(reinterpret_cast<char*>(s.bits.data()), static_cast<std::streamsize>(s.bits.size()));
    EXPECT_EQ(magic, "P4") << path;
    return s;
}

using BlackAt = std::function<bool(int x, int y)>;

// Every pixel of the 8 x 8 cells of `text` at (x, y) against the font: black
// exactly where the glyph bit and the row's mask bit (high byte on odd rows)
// are both set.
void expect_text(const BlackAt& black, int x, int y, std::string_view text, uint16_t mask) {
    for (size_t k = 0; k < text.size(); ++k) {
        const auto& glyph = canvas::kFont8x8[static_cast<uint8_t>(text[k])];
        for (int r = 0; r < 8; ++r) {
            // Rows count from the top of the text, not of the screen. With a mask of 0xAA55, row 0
            // would be cut with 0x55 and row 1 with 0xAA, giving a checkered grey.
            const auto m = static_cast<uint8_t>(r % 2 ? mask >> 8 : mask);
            for (int b = 0; b < 8; ++b) {
                const int px = x + 8 * static_cast<int>(k) + b;
                EXPECT_EQ(black(px, y + r), ((glyph[static_cast<size_t>(r)] & m) >> (7 - b)) & 1)
                    << "text \"" << text << "\" at " << px << "," << y + r;
            }
        }
    }
}

// The pixels of the region in which two snapshots differ must be exactly `changed`.
void expect_difference(const Snapshot& a, const Snapshot& b, const std::optional<Rect>& changed, Rect region) {
    int wrong = 0;
    for (int y = region.top; y <= region.bottom; ++y)
        for (int x = region.left; x <= region.right; ++x) {
            const bool in = changed && x >= changed->left && x <= changed->right && y >= changed->top &&
                            y <= changed->bottom;
            // Counts both errors: a pixel outside that changed and one inside that did not. A
            // highlight passes only if it flips every pixel of its rectangle.
            if ((a.black(x, y) != b.black(x, y)) != in) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "pixels that changed or stayed against the rule";
}

class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Input state and the bar outlive a single test. Without the resets the bar would still
        // hold the addresses of the previous test's menus, which were members of a fixture that is
        // gone.
        ui::reset_input_state();
        dir_ = fs::temp_directory_path() / ("inkm_menu_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        g_runs.clear();
        ui::reset_menu_bar();
        ui::set_menu_style(1);
        canvas::paint_desktop(tm.display());

        first.items = {item(" First")};
        ui::set_title(first, " One");
        // The list at bar position 1: box (80, 11)-(184, 61), item i from y = 11 + 10 i.
        list.items = {item(" Alpha"), item(".Beta"), item("\xFBGamma"), item(" Delta"), item(".Epsilon")};
        ui::set_title(list, " Two");
        ASSERT_TRUE(ui::add_menu(first));
        ASSERT_TRUE(ui::add_menu(list));
        ui::draw_menu_bar();
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    Snapshot snap(const std::string& name) const { return read_snapshot(path(name)); }

    // Plays `script` up to its first press and opens the menu there, as the
    // main loop does. Nothing when the script ran out with the menu still open.
    std::optional<bool> play(const std::string& script) {
        std::string s = script;
        // The upper-case word marks a file for the fixture's directory, which is put before the
        // name. The replacement is lower case and no longer matches, so the loop ends although
        // each search restarts from the front.
        for (size_t at; (at = s.find("SNAP ")) != std::string::npos;) s.replace(at, 5, "snap " + dir_.string() + "/");
        tm.queue(s);
        try {
            Point p;
            while (ui::poll_mouse(p) == 0) {
            }
            return ui::open_menu(p);
        } catch (const platform::ScriptExhausted&) {
            // The script ended during the poll or inside the modal menu. In the second case the
            // exception unwinds through open_menu, and the screen is still expected to come back.
            return std::nullopt;
        }
    }

    platform::TestMachine tm;
    fs::path dir_;
    ui::Menu first, list;
};

TEST_F(MenuBarTest, ATenthMenuIsRefusedAndTheBarKeepsItsNine) {
    // Seven of these join the fixture's two to make nine, so menus[8] is more[6]; the eighth is
    // the one refused.
    std::array<ui::Menu, 8> more;
    for (size_t i = 0; i < 7; ++i) EXPECT_TRUE(ui::add_menu(more[i])) << "menu " << i + 3;
    EXPECT_FALSE(ui::add_menu(more[7]));
    const ui::MenuBar& bar = ui::menu_bar();
    EXPECT_EQ(bar.count, 9);
    EXPECT_EQ(bar.menus[0], &first);
    EXPECT_EQ(bar.menus[8], &more[6]);
    ui::reset_menu_bar();
    EXPECT_EQ(ui::menu_bar().count, 0);
    EXPECT_EQ(ui::menu_bar().rect, ui::make_rect(0, 0, 640, 10));
}

TEST(MenuStyle, TwoIsDropDownAndEveryOtherValuePullDown) {
    // 258 is 0x102: its low byte is 2, so a value cut to a byte before the comparison would show
    // up here as drop-down.
    const struct {
        int value;
        ui::MenuStyle style;
    } cases[] = {{2, ui::MenuStyle::DropDown}, {1, ui::MenuStyle::PullDown}, {0, ui::MenuStyle::PullDown},
                 {3, ui::MenuStyle::PullDown}, {-2, ui::MenuStyle::PullDown}, {258, ui::MenuStyle::PullDown}};
    for (const auto& c : cases) {
        // Starts from drop-down, so that a pull-down result can only come from the call under
        // test.
        ui::set_menu_style(2);
        ui::set_menu_style(c.value);
        EXPECT_EQ(ui::menu_bar().style, c.style) << c.value;
    }
}

TEST_F(MenuBarTest, TheBarIsWhiteOverABlackRuleWithTitles64PixelsApart) {
    const platform::Display& d = tm.display();
    // A display pixel reads true for white, the opposite of a snapshot bit.
    const BlackAt black = [&d](int x, int y) { return !d.pixel(x, y); };
    for (int x = 0; x < d.width; ++x) {
        for (int y : {0, 9}) EXPECT_FALSE(black(x, y)) << x << "," << y;
        for (int y : {10, 11}) EXPECT_TRUE(black(x, y)) << x << "," << y;
    }
    expect_text(black, 0, 1, " One", ui::kEnabled);
    expect_text(black, 64, 1, " Two", ui::kEnabled);
    for (int y = 1; y < 9; ++y)
        for (int x = 128; x < d.width; ++x) EXPECT_FALSE(black(x, y)) << "no third title: " << x << "," << y;
}

TEST_F(MenuBarTest, ATextListOpensBelowItsTitleAndPutsTheScreenBackWhenItCloses) {
    ui::set_menu_style(2);
    const std::vector<uint8_t> before = tm.display().mem;
    // Drop-down: the box stays open after the click, and no highlight follows the bare pointer.
    EXPECT_EQ(play("move 70 5\ndown left\nup left\nSNAP open.pbm\nmove 120 36\nSNAP hover.pbm\n"), std::nullopt);
    EXPECT_EQ(tm.display().mem, before);

    const Snapshot s = snap("open.pbm");
    const BlackAt black = [&s](int x, int y) { return s.black(x, y); };
    // The white box (80, 11)-(184, 61) framed one pixel outside.
    for (int y = 10; y <= 62; ++y) {
        // Row 10 is the bar's black rule, which serves as the top line of the frame.
        EXPECT_TRUE(black(79, y)) << "left frame " << y;
        EXPECT_TRUE(black(185, y)) << "right frame " << y;
    }
    for (int x = 79; x <= 185; ++x) EXPECT_TRUE(black(x, 62)) << "bottom frame " << x;
    for (int x = 80; x <= 184; ++x)
        for (int y : {11, 21, 31, 41, 51, 61}) EXPECT_FALSE(black(x, y)) << "white between items " << x << "," << y;
    // Enabled texts after the state character at left + 8, disabled ones grey,
    // the marked one whole from the left edge so its mark falls in the margin.
    expect_text(black, 88, 12, "Alpha", ui::kEnabled);
    expect_text(black, 88, 22, "Beta", ui::kDisabled);
    expect_text(black, 80, 32, "\xFBGamma", ui::kEnabled);
    expect_text(black, 88, 42, "Delta", ui::kEnabled);
    expect_text(black, 88, 52, "Epsilon", ui::kDisabled);
    expect_difference(s, snap("hover.pbm"), std::nullopt, ui::make_rect(70, 0, 200, 80));
}

TEST_F(MenuBarTest, PullDownHighlightFollowsTheHeldPointerButSkipsDisabledItems) {
    // For the points inside the box the item is (y - 11) / 10: 46 gives 3, 26 gives 1 and 36 gives
    // 2.
    const std::string script =
        "move 70 5\ndown left\nSNAP open.pbm\n"
        "move 120 46\nSNAP delta.pbm\n"    // item 3
        "move 120 26\nSNAP beta.pbm\n"     // item 1, disabled: the old highlight goes, none comes
        "move 120 36\nSNAP gamma.pbm\n"    // item 2
        "move 300 300\nSNAP out.pbm\n"     // outside: the last highlight stays
        "move 120 11\nSNAP frame.pbm\n"    // on the top frame line: outside too
        "up left\n";
    EXPECT_EQ(play(script), true);
    EXPECT_TRUE(g_runs.empty()) << "the release outside the box runs nothing";
    const Snapshot open = snap("open.pbm");
    const Rect region = ui::make_rect(70, 0, 200, 80);
    // Each snapshot is compared with the untouched box, not with the one before. The highlight of
    // item 3 covers 11 rows, 41 to 51, and so takes in the first row of item 4.
    expect_difference(open, snap("delta.pbm"), ui::make_rect(80, 41, 184, 51), region);
    // No difference from the untouched box means that the highlight of item 3 was taken off again.
    expect_difference(open, snap("beta.pbm"), std::nullopt, region);
    expect_difference(open, snap("gamma.pbm"), ui::make_rect(80, 31, 184, 41), region);
    expect_difference(open, snap("out.pbm"), ui::make_rect(80, 31, 184, 41), region);
    expect_difference(open, snap("frame.pbm"), ui::make_rect(80, 31, 184, 41), region);
}

TEST_F(MenuBarTest, TheReleaseChoosesInBothStyles) {
    // The position at the release decides: in drop-down style a press on disabled item 1 still
    // runs item 0 when the button comes up at y = 16. Items divide at 11 + 10 * i, so row 50 gives
    // 39 / 10 = 3 and row 51 gives 40 / 10 = 4, which is disabled. x = 63 is the last column of
    // title 0, since title 1 starts at 64.
    const struct {
        const char* what;
        int style;
        const char* script;
        std::vector<int> runs;
    } cases[] = {
        {"pull-down: release on an enabled item", 1, "move 70 5\ndown left\nmove 120 46\nup left\n", {3}},
        {"pull-down: release on the marked item", 1, "move 70 5\ndown left\nmove 120 36\nup left\n", {2}},
        {"pull-down: release on a disabled item", 1, "move 70 5\ndown left\nmove 120 26\nup left\n", {}},
        {"pull-down: through an item and out", 1, "move 70 5\ndown left\nmove 120 46\nmove 250 46\nup left\n", {}},
        {"pull-down: release on the left frame line", 1, "move 70 5\ndown left\nmove 80 46\nup left\n", {}},
        {"pull-down: release on the bar", 1, "move 70 5\ndown left\nup left\n", {}},
        {"pull-down: row 50 is the last of item 3", 1, "move 70 5\ndown left\nmove 100 50\nup left\n", {3}},
        {"pull-down: row 51 is the first of item 4", 1, "move 70 5\ndown left\nmove 100 51\nup left\n", {}},
        {"pull-down: the first title", 1, "move 63 5\ndown left\nmove 40 16\nup left\n", {0}},
        {"drop-down: click an enabled item", 2, "click 70 5\nclick 120 46\n", {3}},
        {"drop-down: the opening press held a while", 2, "move 70 5\ndown left\nwait 50\nup left\nclick 120 46\n", {3}},
        {"drop-down: click outside", 2, "click 70 5\nclick 300 300\n", {}},
        {"drop-down: click the bar", 2, "click 70 5\nclick 70 5\n", {}},
        {"drop-down: click a disabled item", 2, "click 70 5\nclick 120 26\n", {}},
        {"drop-down: press disabled, release enabled", 2, "click 70 5\nmove 120 26\ndown left\nmove 120 16\nup left\n",
         {0}},
        {"drop-down: press enabled, release outside", 2, "click 70 5\nmove 120 46\ndown left\nmove 300 46\nup left\n",
         {}},
    };
    for (const auto& c : cases) {
        g_runs.clear();
        ui::set_menu_style(c.style);
        const std::vector<uint8_t> before = tm.display().mem;
        // Cases that run nothing expect true as well, because a menu was opened.
        EXPECT_EQ(play(c.script), true) << c.what;
        EXPECT_EQ(g_runs, c.runs) << c.what;
        EXPECT_EQ(tm.display().mem, before) << c.what << ": the box closed and the screen came back";
    }
}

TEST_F(MenuBarTest, ThePressBesideTheTitlesOrOnAMenuOfNoKindOpensNothing) {
    ui::Menu odd;
    odd.kind = 3;
    odd.items = {item(" Odd")};
    ASSERT_TRUE(ui::add_menu(odd));
    const std::vector<uint8_t> before = tm.display().mem;
    // 130 / 64 = 2 is the position of the odd menu; 192 / 64 = 3 is already past the last of the
    // three.
    EXPECT_EQ(play("move 130 5\ndown left\nup left\n"), false) << "the third title's menu has no kind";
    EXPECT_EQ(play("move 192 5\ndown left\nup left\n"), false) << "right of the last title";
    EXPECT_EQ(tm.display().mem, before);
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(MenuBarTest, AMenuWithoutItemsOpensAsABoxOnePixelRowHigh) {
    // The bottom of a list is 11 + 10 * item count: 61 with five items, and 11 with none, which is
    // also its top.
    list.items.clear();
    EXPECT_EQ(play("move 70 5\ndown left\nmove 120 11\nSNAP empty.pbm\nmove 120 12\nup left\n"), true);
    EXPECT_TRUE(g_runs.empty());
    const Snapshot s = snap("empty.pbm");
    for (int x = 80; x <= 184; ++x) {
        EXPECT_FALSE(s.black(x, 11)) << "the one white row " << x;
        EXPECT_TRUE(s.black(x, 12)) << "bottom frame " << x;
    }
    EXPECT_TRUE(s.black(79, 11));
    EXPECT_TRUE(s.black(185, 11));
}

TEST_F(MenuBarTest, ABoxThatCannotBeSavedDoesNotOpen) {
    // 200 cells across: the saved area would far exceed one block.
    list.kind = ui::kPictureGrid;
    // A cell takes 33 pixels each way, so the box would be some 6600 pixels wide and 462 high.
    list.columns = 200;
    list.rows = 14;
    const std::vector<uint8_t> before = tm.display().mem;
    EXPECT_EQ(play("move 70 5\ndown left\nmove 120 30\nup left\n"), false);
    EXPECT_EQ(tm.display().mem, before);
    EXPECT_TRUE(g_runs.empty());
}

class PictureGrid : public MenuBarTest {
protected:
    void SetUp() override {
        MenuBarTest::SetUp();
        // Every byte 0xF0: white left halves, which the "not" drawing turns black.
        image = *canvas::ImageBlock::create(32, 32, 0xF0);
        cells.fill({0, &image});
        cells[1].selected = 1;
        // 3 x 2 cells under the first title, the last one empty: box (16, 11)-(115, 77).
        first.kind = ui::kPictureGrid;
        first.columns = 3;
        first.rows = 2;
        // A grid cell has no disabled state: the "." does not matter.
        first.items = {item(""), item("", record, &cells[1]), item(".", record, &cells[2]),
                       item("", record, &cells[3]), item("", record, &cells[4])};
        first.items[0].cell = &cells[0];
    }
    canvas::ImageBlock image;
    std::array<ui::MenuCell, 5> cells{};
};

TEST_F(PictureGrid, CellsShowTheirImagesInvertedAndTheCurrentChoiceFramed) {
    ui::set_menu_style(2);
    EXPECT_EQ(play("click 20 5\nSNAP grid.pbm\n"), std::nullopt);
    const Snapshot s = snap("grid.pbm");
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // 0xF0 repeats every 8 pixels: four set bits, drawn black, then four clear ones.
            const bool left_half = x % 8 < 4;
            EXPECT_EQ(s.black(17 + x, 12 + y), left_half) << "cell 0 " << x << "," << y;
            // An image lies one pixel inside its cell: column 1 puts it at x = 17 + 33 = 50, and
            // row 1 at y = 12 + 33 = 45.
            EXPECT_EQ(s.black(50 + x, 12 + y), !left_half) << "cell 1, inverted with its frame " << x << "," << y;
            EXPECT_EQ(s.black(50 + x, 45 + y), left_half) << "cell 4 " << x << "," << y;
            EXPECT_FALSE(s.black(83 + x, 45 + y)) << "the empty cell " << x << "," << y;
        }
    for (int d = 0; d <= 33; ++d) {
        EXPECT_TRUE(s.black(49 + d, 11)) << "frame of cell 1, top " << d;
        EXPECT_TRUE(s.black(82, 11 + d)) << "frame of cell 1, right " << d;
    }
    // Stops one short: x = 16 + 33 = 49 is the line both cells share, and it is black as part of
    // the frame of cell 1.
    for (int d = 0; d < 33; ++d) EXPECT_FALSE(s.black(16 + d, 11)) << "cell 0 has no frame " << d;
}

TEST_F(PictureGrid, TheHighlightIsTheCellSquareAndEmptyCellsAreIgnored) {
    // The index is row * 3 + column. At (60, 60), 44 / 33 = 1 across and 49 / 33 = 1 down give 4;
    // at (100, 60), column 2 and row 1 give 5, past the five items.
    const std::string script =
        "move 20 5\ndown left\nSNAP open.pbm\n"
        "move 60 60\nSNAP four.pbm\n"   // cell 4: column 1, row 1
        "move 100 60\nSNAP empty.pbm\n" // cell 5 does not exist
        "up left\n";
    EXPECT_EQ(play(script), true);
    EXPECT_TRUE(g_runs.empty()) << "the release on the empty cell runs nothing";
    const Rect region = ui::make_rect(0, 0, 200, 120);
    expect_difference(snap("open.pbm"), snap("four.pbm"), ui::make_rect(49, 44, 82, 77), region);
    // The highlight of cell 4 is still there: an empty cell leaves the last one standing, where a
    // disabled list item clears it.
    expect_difference(snap("open.pbm"), snap("empty.pbm"), ui::make_rect(49, 44, 82, 77), region);
}

TEST_F(PictureGrid, TheReleaseOnAnExistingCellRunsIt) {
    // On the shared line (49 - 16) / 33 = 1, so x = 49 belongs to the cell on its right. In the
    // drop-down case the click on the empty cell neither closes the box nor runs anything, and the
    // third click chooses cell 0; a click on a disabled list item does close its box.
    const struct {
        const char* what;
        int style;
        const char* script;
        std::vector<int> runs;
    } cases[] = {
        {"pull-down: cell 4", 1, "move 20 5\ndown left\nmove 60 60\nup left\n", {4}},
        {"pull-down: cell 2, labelled disabled", 1, "move 20 5\ndown left\nmove 100 20\nup left\n", {2}},
        {"pull-down: on the line between cells 0 and 1", 1, "move 20 5\ndown left\nmove 49 20\nup left\n", {1}},
        {"drop-down: the empty cell keeps the box open", 2, "click 20 5\nclick 100 60\nclick 20 20\n", {0}},
    };
    for (const auto& c : cases) {
        g_runs.clear();
        ui::set_menu_style(c.style);
        EXPECT_EQ(play(c.script), true) << c.what;
        EXPECT_EQ(g_runs, c.runs) << c.what;
    }
}

class Shortcuts : public MenuBarTest {
protected:
    void SetUp() override {
        MenuBarTest::SetUp();
        tm.queue("wait 1000000000\n");  // keys are typed straight into the buffer below
    }
    // Types the script language's key `name` (none when empty) and runs one pass.
    bool pass(const std::string& name) {
        if (!name.empty()) {
            std::vector<platform::ScriptAction> actions;
            std::string error;
            EXPECT_TRUE(platform::parse_script("key " + name, actions, error)) << error;
            tm.machine().key_typed(actions.at(0).word);
        }
        return ui::run_shortcut();
    }
};

TEST_F(Shortcuts, AnAltKeyRunsTheFirstItemCarryingItsCharacterWhateverItsState) {
    first.items = {item(" Open \x04O"), item(".Save \x04S")};
    // The literal is split before the 9 because a hex escape takes every hex digit that follows:
    // unsplit, it would be the single character 0x49. The last two items are near misses, a marker
    // with nothing after it and an M without a marker.
    list.items = {item(" Other \x04O", record_second_menu), item(" Nine \x04" "9", record_second_menu),
                  item(" Diamond \x04", record_second_menu), item(" Plain M", record_second_menu)};
    const struct {
        const char* key;
        bool taken;
        std::vector<int> runs;
    } cases[] = {
        {"Alt+O", true, {0}},    // the first menu in registration order wins
        {"Alt+S", true, {1}},    // disabled, but shortcuts run it anyway
        {"Alt+9", true, {101}},  // digits
        {"Alt+M", true, {}},     // no label carries it: taken, nothing runs
        {"o", false, {}},        // a key with a character is not a shortcut
        {"F1", false, {}},       // an extended key outside the table
    };
    for (const auto& c : cases) {
        g_runs.clear();
        EXPECT_EQ(pass(c.key), c.taken) << c.key;
        EXPECT_EQ(g_runs, c.runs) << c.key;
        // A key that was taken must be gone from the buffer, and one that was not must still be
        // there. The loop that follows empties the buffer, so the next case starts with no key
        // waiting.
        EXPECT_EQ(ui::peek_key().has_value(), !c.taken) << c.key;
        while (ui::key_waiting()) ui::read_key();
    }
    EXPECT_FALSE(pass("")) << "no key waiting";
}

TEST_F(Shortcuts, EveryLetterAndDigitOfTheTableReachesItsItem) {
    const std::string_view characters = "QWERTYUIOPASDFGHJKLZXCVBNM1234567890";
    // The only label in the first menu has no marker, so each character can be found only in this
    // list, at its own position in the string.
    list.items.clear();
    for (char c : characters) list.items.push_back(item(std::string(" Cmd \x04") + c));
    for (size_t i = 0; i < characters.size(); ++i) {
        g_runs.clear();
        pass(std::string("Alt+") + characters[i]);
        EXPECT_EQ(g_runs, std::vector<int>{static_cast<int>(i)}) << characters[i];
    }
}

TEST(ShortcutTable, CodesNextToTheRunsStandForNothing) {
    // The scan code is in the high byte. Each run is probed at its first and last code and just
    // outside them: 0x10 is 'Q' and 0x19, nine further, is 'P', while 0x0F and 0x1A give 0. The
    // runs A to L, Z to M and 1 to 0 are treated alike.
    const struct {
        uint16_t key;
        char c;
    } cases[] = {{0x0F00, 0},   {0x1000, 'Q'}, {0x1900, 'P'}, {0x1A00, 0}, {0x1D00, 0},
                 {0x1E00, 'A'}, {0x2600, 'L'}, {0x2700, 0},   {0x2B00, 0}, {0x2C00, 'Z'},
                 {0x3200, 'M'}, {0x3300, 0},   {0x7700, 0},   {0x7800, '1'}, {0x8100, '0'},
                 {0x8200, 0}};
    for (const auto& c : cases) EXPECT_EQ(ui::shortcut_character(c.key), c.c) << std::hex << c.key;
}

}  // namespace
