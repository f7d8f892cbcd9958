/*
 * Drives the Text tool with scripted keys and compares the screen, pixel by pixel, with a drawing
 * worked out from the fixture font's widths. Each test installs its fonts first; most of the work
 * then goes through one helper that presses in the window and offers keys until the script runs
 * out or a shortcut stops the loop. What follows is checked in the text state, on the screen, in
 * the menu labels or in image memory. An insertion outlives the press that made it, so the fixture
 * ends it after the test.
 */
#include "tools/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "canvas/screen.h"
#include "fonts/fonts.h"
#include "fonts/test_fonts.h"
#include "platform/test_machine.h"
#include "resources/image_memory.h"
#include "state/state.h"
#include "tools/palette.h"
#include "ui/menu_bar.h"
#include "view/picture_window.h"
#include "view/test_picture.h"
#include "view/view.h"

namespace {

using fonts::testing::FontSpec;

// A 400 x 100 picture: the window is (88, 16)-(487, 115).
constexpr int kLeft = 88, kTop = 16, kRight = 487, kBottom = 115;

// The fixture font: A 5, B 4, C 3 pixels wide, 8 rows, spacing 1, space 3;
// 'i' 1 pixel. Advances: A 6, B 5, C 4, i 2, space 4. Z has no glyph.
FontSpec fixture_font() {
    // The glyph widths are repeated in glyph_width() and advance(); a change here has to be made
    // there too, or the expected columns drift away from the drawn ones.
    FontSpec s;
    s.glyphs = {{'A', 5}, {'B', 4}, {'C', 3}, {'i', 1}};
    return s;
}
int glyph_width(char c) { return c == 'A' ? 5 : c == 'B' ? 4 : c == 'C' ? 3 : c == 'i' ? 1 : 0; }
// A glyph takes its width plus the spacing of 1, so B takes 5, and a space takes 3 + 1. A
// character outside the font would come out as 1, so the expected strings must not hold one.
int advance(char c) { return c == ' ' ? 4 : glyph_width(c) + 1; }

// Sets up picture, hooks and menu for each test but leaves the font to the test, since some need a
// damaged font or none.
class TextTool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(view::open_white_picture(400, 100));
        view::layout(0);
        ASSERT_EQ(app::state().window.width, 400);
        // The write-back reaches the text tool through this hook; without it the line would not be
        // committed, and its caret removed, before the window is copied into the picture.
        view::set_commit_text_hook(tools::commit_pending_text);
        fonts::set_end_text_hook(tools::commit_pending_text);
        tools::build_text_menu();
    }
    void TearDown() override {
        // The insertion ends first, while the fonts, the view's hook and image memory are still
        // set up.
        tools::take_down_text();
        fonts::reset_fonts();
        view::set_commit_text_hook(nullptr);
        res::release_image_memory();
    }
    void use_fonts(const std::vector<std::vector<uint8_t>>& entries) {
        // Text set-up picks family 0 and its first size, so the font file has to be installed
        // before it.
        ASSERT_TRUE(file.install(entries));
        tools::set_up_text();
    }
    void use_fixture_font() { use_fonts({fonts::testing::font_bytes(fixture_font())}); }

    // A press with the Text tool, then the script's keys, each offered to
    // the tool as the main loop does until the script is used up.
    void press_and_type(ui::Point at, const std::string& script, uint8_t button = ui::kLeftButton) {
        // Placing an insertion drops the keys already waiting; the leading wait keeps the script's
        // keys behind the press.
        tm.queue("wait 1\n" + script);
        try {
            tools::text_tool(at, button);
            // Two ways out: text_key() answers 0 for a shortcut, which stays waiting, or the
            // machine throws once the script is used up, which is the normal end here.
            for (;;)
                if (tools::text_key() == 0) break;
        } catch (const platform::ScriptExhausted&) {
        }
    }
    // Counts from the start of the test, so a test that checks several cases must subtract the
    // count it began with.
    long beeps() {
        const auto& log = tm.host().log_lines();
        return std::count(log.begin(), log.end(), "beep 220 5");
    }

    // The window as it must look: paper, the typed text's glyph columns
    // from its top-left corner, and the caret column one pixel after it.
    void expect_window(const std::string& typed, int x, int y, bool caret, bool white_ink = false) {
        // A true pixel is white: black ink goes with white paper, white ink with black.
        const bool paper = !white_ink;
        std::vector<std::pair<int, char>> glyphs;  // first column of each glyph
        int column = x;
        for (char c : typed) {
            glyphs.push_back({column, c});
            column += advance(c);
        }
        // For "AB" at 150 the line ends at 150 + 6 + 5 = 161 and the caret stands at 162. The -1
        // matches no column, since the scan starts at 88.
        const int caret_x = caret ? column + 1 : -1;
        for (int py = kTop; py <= kBottom; ++py)
            for (int px = kLeft; px <= kRight; ++px) {
                bool want = paper;
                for (auto [first, c] : glyphs)
                    if (py >= y && py < y + 8 && px >= first && px < first + glyph_width(c) &&
                        fonts::testing::fixture_ink(static_cast<uint8_t>(c), px - first, py - y))
                        want = !paper;
                // The caret inverts what it covers and is nine rows tall, one more than the
                // glyphs.
                if (px == caret_x && py >= y && py <= y + 8) want = !want;
                ASSERT_EQ(tm.display().pixel(px, py), want) << "at " << px << "," << py;
            }
    }
    // Changes the screen alone; image memory keeps its white picture.
    void paint_window(bool white) {
        for (int py = kTop; py <= kBottom; ++py)
            for (int px = kLeft; px <= kRight; ++px) tm.display().set_pixel(px, py, white);
    }

    platform::TestMachine tm;
    fonts::testing::FontFile file;
};

// One line typed at one press. The keys must end in a newline to be a whole script, and `typed` is
// what remains after refused characters and Backspace.
struct TypingCase {
    std::string what;
    int alignment;
    ui::Point press;
    std::string keys;  // script
    std::string typed;
    int x;  // of the line's left edge afterwards
};

// Centre moves the line by half of each advance: B gives 5 / 2 = 2, so it starts at 148; A then
// moves it 3 further and Backspace brings those 3 back. At 472, A and B reach 483 and C would
// reach 487, the right edge, so C is refused. Right-aligned at 100, the first A starts at 94 and a
// second would start at 88, the left edge.
TEST_F(TextTool, EachKeyRedrawsTheLineAtItsAlignment) {
    use_fixture_font();
    const std::vector<TypingCase> cases = {
        {"left: the line grows right of the press", tools::kAlignLeft, {150, 50}, "type ABC\n", "ABC", 150},
        {"a space is its width plus the spacing", tools::kAlignLeft, {150, 50}, "type A B\n", "A B", 150},
        {"right: the line grows left", tools::kAlignRight, {150, 50}, "type AB\n", "AB", 150 - 6 - 5},
        {"right: Backspace moves it back by the advance", tools::kAlignRight, {150, 50},
         "type AB\nkey Backspace\n", "A", 150 - 6},
        {"centre: an odd advance shifts by half, rounded down", tools::kAlignCentre, {150, 50}, "type B\n",
         "B", 150 - 2},
        {"centre: Backspace shifts back by the same half", tools::kAlignCentre, {150, 50},
         "type BA\nkey Backspace\n", "B", 150 - 2},
        {"a character without a glyph is refused", tools::kAlignLeft, {150, 50}, "type AZB\n", "AB", 150},
        {"Backspace on an empty line does nothing", tools::kAlignLeft, {150, 50}, "key Backspace\ntype A\n", "A",
         150},
        {"a key that would push the line out of the window is refused", tools::kAlignLeft, {472, 50},
         "type ABC\n", "AB", 472},
        {"right: nor onto the left edge", tools::kAlignRight, {100, 50}, "type AA\n", "A", 100 - 6},
        {"other keys type nothing", tools::kAlignLeft, {150, 50}, "key Left\nkey Esc\nkey F1\ntype C\n", "C", 150},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A committed line stays on the screen, so the previous case's text has to be wiped before
        // this one is compared.
        paint_window(true);
        tools::set_alignment(c.alignment);
        press_and_type(c.press, c.keys);
        const tools::TextEntry& e = tools::text_entry();
        ASSERT_TRUE(e.active);
        EXPECT_EQ(e.typed, c.typed);
        EXPECT_EQ(e.position.x, c.x);
        EXPECT_EQ(e.line_start, c.press);
        expect_window(c.typed, c.x, c.press.y, true);
        // Typing must mark the window dirty, or the write-back would pass the line by.
        EXPECT_TRUE(app::state().window_dirty || c.typed.empty());
        tools::commit_pending_text();
        expect_window(c.typed, c.x, c.press.y, false);
    }
    // Refused characters are dropped silently, unlike a refused press.
    EXPECT_EQ(beeps(), 0);
}

TEST_F(TextTool, AlignmentItemsCarryOneMark) {
    use_fixture_font();
    auto& items = fonts::text_menu().items;
    EXPECT_EQ(ui::label_text(items[0]), "\xFBLeft        ");
    tools::set_alignment(tools::kAlignRight);
    EXPECT_EQ(ui::label_text(items[0]), " Left        ");
    EXPECT_EQ(ui::label_text(items[1]), " Centre      ");
    EXPECT_EQ(ui::label_text(items[2]), "\xFBRight       ");
    EXPECT_EQ(ui::label_text(items[3]), ".___________ ");
    EXPECT_EQ(ui::label_text(items[4]), ".6 points    ");
    // The literal is split because a hex escape takes in every hex digit after it: 1 and 2 would
    // become part of the mark.
    EXPECT_EQ(ui::label_text(items[10]), "\xFB" "12 points   ");
    EXPECT_EQ(ui::label_text(items[20]), ".36 points   ");
    EXPECT_EQ(ui::title_text(fonts::text_menu()), " Text");
    tools::take_down_text();
    EXPECT_TRUE(std::all_of(items.begin(), items.end(),
                            [](const ui::MenuItem& i) { return ui::item_state(i) == ui::kItemDisabled; }));
}

TEST_F(TextTool, TheRightButtonWritesWhite) {
    use_fixture_font();
    // White ink shows only on black paper, and the picture opens white.
    paint_window(false);
    press_and_type({150, 50}, "type BCA\n", ui::kRightButton);
    EXPECT_EQ(tools::text_entry().colour, tools::kTextWhite);
    expect_window("BCA", 150, 50, true, true);
}

TEST_F(TextTool, TheLineHoldsAtMost255Characters) {
    FontSpec narrow = fixture_font();
    narrow.spacing = 0;  // 'i' advances 1: 256 of them fit the window
    use_fonts({fonts::testing::font_bytes(narrow)});
    // At one pixel each, 256 characters would end at 356, well short of the right edge at 487, so
    // only the length limit can refuse the last one.
    press_and_type({100, 50}, "type " + std::string(256, 'i') + "\n");
    EXPECT_EQ(tools::text_entry().typed, std::string(255, 'i'));
    for (int x = 100; x < 100 + 256; ++x)
        EXPECT_EQ(tm.display().pixel(x, 51), /* no 256th column */ x == 355 || !fonts::testing::fixture_ink('i', 0, 1)) << x;
}

// Typing never touches image memory; the write-back commits the line (the
// caret goes) and then copies it in.
TEST_F(TextTool, TheLineJoinsThePictureAtTheWriteBack) {
    use_fixture_font();
    press_and_type({150, 50}, "type AB\n");
    // White paper is all 0xFF bytes, so any other byte in the row means ink.
    const auto picture_row_black = [](int r) {
        const uint8_t* row = res::fetch_row(r);
        return std::any_of(row, row + app::state().row_length(), [](uint8_t b) { return b != 0xFF; });
    };
    for (int r = 0; r < 100; ++r) ASSERT_FALSE(picture_row_black(r)) << r;
    view::write_back_if_dirty();
    EXPECT_FALSE(tools::text_entry().active);
    EXPECT_EQ(fonts::loaded_font(), nullptr) << "the font is freed with the insertion";
    expect_window("AB", 150, 50, false);
    for (int r = 0; r < 100; ++r) {
        // Screen rows 50 to 57 are picture rows 34 to 41. The caret is a row taller than the text,
        // so a caret copied in by mistake would blacken row 42.
        const bool text_row = r >= 50 - kTop && r < 50 - kTop + 8;
        EXPECT_EQ(picture_row_black(r), text_row) << r;
    }
}

TEST_F(TextTool, PickingAToolCommitsAndPickingTextLoadsTheFont) {
    use_fixture_font();
    press_and_type({150, 50}, "type A\n");
    tools::pick_tool(tools::kLine);
    EXPECT_FALSE(tools::text_entry().active);
    expect_window("A", 150, 50, false);
    EXPECT_EQ(fonts::loaded_font(), nullptr);
    tools::pick_tool(tools::kText);
    EXPECT_NE(fonts::loaded_font(), nullptr);
}

TEST_F(TextTool, EnterStartsTheNextLineOneFontHeightLower) {
    use_fixture_font();
    tools::set_alignment(tools::kAlignRight);
    // Keys typed ahead of Enter are the new line's.
    press_and_type({150, 40}, "type A\nkey Enter\ntype BC\n");
    const tools::TextEntry& e = tools::text_entry();
    ASSERT_TRUE(e.active);
    // The next line keeps the press's x and starts at 40 + 8 = 48; right-aligned, B and C then
    // move its left edge by 5 + 4.
    EXPECT_EQ(e.line_start, (ui::Point{150, 48}));
    EXPECT_EQ(e.typed, "BC");
    EXPECT_EQ(e.position.x, 150 - 9);
    // The first line stays as committed, without its caret.
    for (int k = 0; k < 5; ++k)
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(tm.display().pixel(144 + k, 40 + r), !fonts::testing::fixture_ink('A', k, r));
}

TEST_F(TextTool, EnterNearTheBottomBeepsAndLeavesNoInsertion) {
    use_fixture_font();
    // 100 + 8 is above the bottom edge (115); 108 + 8 is not.
    press_and_type({150, 100}, "type A\nkey Enter\n");
    // The typed line is committed before the new point is refused, so it stays on the screen
    // without a caret.
    EXPECT_FALSE(tools::text_entry().active);
    EXPECT_EQ(beeps(), 1);
    expect_window("A", 150, 100, false);
}

TEST_F(TextTool, APointTooCloseToAnEdgeIsRefused) {
    use_fixture_font();
    struct Case {
        ui::Point at;
        bool placed;
    };
    // The last points accepted are 3 pixels from the right edge (487 - 484) and 9 from the bottom
    // (115 - 106).
    for (const Case& c : {Case{{484, 50}, true}, Case{{485, 50}, false}, Case{{150, 106}, true},
                          Case{{150, 107}, false}, Case{{88, 50}, false}, Case{{150, 16}, false}}) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        const long before = beeps();
        press_and_type(c.at, "");
        EXPECT_EQ(tools::text_entry().active, c.placed);
        // The window's own edges are no press for the tool; the margins beep.
        const bool on_edge = c.at.x == kLeft || c.at.y == kTop;
        EXPECT_EQ(beeps() - before, c.placed || on_edge ? 0 : 1);
        tools::commit_pending_text();
    }
}

TEST_F(TextTool, ShortcutsAreLeftWaiting) {
    use_fixture_font();
    press_and_type({150, 50}, "type A\nkey Alt+G\n");
    EXPECT_EQ(tools::text_entry().typed, "A");
    // Asserted first because the next line dereferences the waiting key.
    ASSERT_TRUE(ui::peek_key());
    EXPECT_EQ(ui::shortcut_character(*ui::peek_key()), 'G');
}

// A font that cannot be loaded: the alert says so and no insertion exists.
std::vector<uint8_t> g_alert_screen;
// Copies the screen as each key passes and hands the key on unchanged, so the Enter still closes
// the alert.
uint16_t keep_screen(uint16_t key) {
    g_alert_screen = platform::machine().display.mem;
    return key;
}

TEST_F(TextTool, AFontThatCannotLoadIsReported) {
    std::vector<uint8_t> damaged = fonts::testing::font_bytes(fixture_font());
    // One byte short, the file still installs but the font fails when the press loads it.
    damaged.pop_back();
    use_fonts({damaged});
    ui::set_keyboard_filter(keep_screen);
    press_and_type({150, 50}, "key Enter\n");
    ui::set_keyboard_filter(nullptr);
    EXPECT_FALSE(tools::text_entry().active);
    ASSERT_FALSE(g_alert_screen.empty());
    platform::Display shown = tm.display();
    shown.mem = g_alert_screen;
    // Drawing the message over a copy of the saved screen changes nothing if it was already there,
    // so equal memory proves the alert's text and its place.
    platform::Display want = shown;
    canvas::draw_text(want, 96, 90, "Can't load font", canvas::kTextNormal);
    EXPECT_EQ(shown.mem, want.mem) << "the alert shows the message";
    expect_window("", 150, 50, false);
}

TEST_F(TextTool, WithoutFontsAPressDoesNothing) {
    use_fonts({});
    press_and_type({150, 50}, "type A\n");
    EXPECT_FALSE(tools::text_entry().active);
    expect_window("", 150, 50, false);
}

}  // namespace
