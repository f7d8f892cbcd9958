#include "fonts/fonts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fonts/test_fonts.h"
#include "platform/heap.h"
#include "platform/test_machine.h"
#include "state/state.h"

namespace {

using fonts::testing::FontSpec;
using fonts::testing::GlyphSpec;

// Fields not set here keep FontSpec's defaults: 8 rows, spacing 1, space width 3 and the glyphs A,
// B and C.
FontSpec spec(uint8_t family, uint8_t size, std::string name = "Fixture") {
    FontSpec s;
    s.family = family;
    s.point_size = size;
    s.name = std::move(name);
    return s;
}

// The point sizes whose Text menu items are enabled, and the marked one (0: none).
std::vector<int> enabled_sizes() {
    std::vector<int> out;
    // Size i sits at item 4 + i, so i = 6 is item 10, 12 points. Any state but disabled counts, so
    // the marked size is listed too.
    for (int i = 0; i < fonts::kSizeCount; ++i)
        if (ui::item_state(fonts::text_menu().items[static_cast<size_t>(fonts::kFirstSizeItem + i)]) !=
            ui::kItemDisabled)
            out.push_back(fonts::kPointSizes[static_cast<size_t>(i)]);
    return out;
}
int marked_size() {
    for (int i = 0; i < fonts::kSizeCount; ++i)
        if (ui::item_state(fonts::text_menu().items[static_cast<size_t>(fonts::kFirstSizeItem + i)]) ==
            ui::kItemMarked)
            return fonts::kPointSizes[static_cast<size_t>(i)];
    return 0;
}
int size_position(int points) {
    for (int i = 0; i < fonts::kSizeCount; ++i)
        if (fonts::kPointSizes[static_cast<size_t>(i)] == points) return i;
    return -1;
}

class Fonts : public ::testing::Test {
protected:
    void SetUp() override {
        // Both resets come first, so that the open picture select_family() needs and the Text menu
        // items added below outlast them. install() resets the fonts again but puts these items
        // back.
        app::reset_state();
        fonts::reset_fonts();
        app::state().picture_open = true;
        // The Text menu's items as the Text tool makes them: all disabled.
        for (int i = 0; i < fonts::kTextItems; ++i) {
            ui::MenuItem item;
            ui::set_label(item, ".            ");
            fonts::text_menu().items.push_back(item);
        }
    }
    void TearDown() override { fonts::reset_fonts(); }

    // Declared before file and so destroyed after it: FontFile closes the resource file while the
    // machine still exists.
    platform::TestMachine tm;
    fonts::testing::FontFile file;
};

struct MenuCase {
    std::string what;
    std::vector<FontSpec> fonts;
    std::vector<std::string> labels;    // every item, or the first ones when `items` says more
    size_t items;
    int start_size;                     // the current size before the choice, in points
    int choose;                         // the Fonts menu item chosen
    std::vector<int> enabled;           // point sizes offered afterwards
    int marked;                         // the size marked afterwards (0: none)
};

TEST_F(Fonts, MenuAndSizesFollowTheCatalogue) {
    // Families 1 to 50 with one font each, named F0 to F49. Item 48, family 49, is the last that
    // fits; F49 still gets a catalogue record.
    std::vector<FontSpec> fifty;
    for (int f = 0; f < 50; ++f) fifty.push_back(spec(static_cast<uint8_t>(f + 1), 10, "F" + std::to_string(f)));
    // Menu items follow the order in which families first appear in the file. In the third case
    // family 5 holds 30 before 18, so the size moves to 30, the first in the file, while the
    // enabled sizes read 18, 30 in menu order. In the fourth, 13 is not a listed size, so no size
    // item is enabled or marked.
    const std::vector<MenuCase> cases = {
        {"family 3 at 12 and 24, family 7: one item each, labelled by the first resource",
         {spec(3, 12, "Sans"), spec(7, 9, "Mono"), spec(3, 24, "Sans Bold")},
         {" Sans        ", " Mono        "}, 2, 12, 0, {12, 24}, 12},
        {"the second family offers only its own size, and the size moves to it",
         {spec(3, 12, "Sans"), spec(7, 9, "Mono"), spec(3, 24, "Sans Bold")},
         {" Sans        ", " Mono        "}, 2, 24, 1, {9}, 9},
        {"a family lacking the current size moves to its first listed size",
         {spec(3, 12), spec(5, 30), spec(5, 18)}, {}, 2, 12, 1, {18, 30}, 30},
        {"a family whose only size is 13 offers none", {spec(3, 12), spec(4, 13, "Odd")},
         {" Fixture     ", " Odd         "}, 2, 12, 1, {}, 0},
        {"a face name over 11 characters is cut to 11", {spec(1, 10, "DejaVu Sans Condensed")},
         {" DejaVu Sans "}, 1, 10, 0, {10}, 10},
        {"a 50th family is counted but has no item", fifty, {" F0          "}, 49, 10, 48, {10}, 10},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(file.install_specs(c.fonts));
        EXPECT_EQ(fonts::font_count(), c.fonts.size());
        ASSERT_EQ(fonts::catalogue().size(), c.fonts.size());
        ASSERT_EQ(fonts::fonts_menu().items.size(), c.items);
        EXPECT_EQ(ui::title_text(fonts::fonts_menu()), " Fonts");
        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ(ui::label_text(fonts::fonts_menu().items[i]), c.labels[i]);
        // The size is set first because select_family() keeps it when the family has it. In the
        // second case 24 is current and family 7 has just 9, so the choice moves it to 9.
        fonts::set_current_size(size_position(c.start_size));
        fonts::select_family(c.choose);
        EXPECT_EQ(enabled_sizes(), c.enabled);
        EXPECT_EQ(marked_size(), c.marked);
        EXPECT_EQ(ui::item_state(fonts::fonts_menu().items[static_cast<size_t>(c.choose)]), ui::kItemMarked);
        // Without a marked size there is no font of a listed size to expect, so the current and
        // loaded fonts go unchecked.
        if (c.marked) {
            const fonts::CatalogueRecord& r = fonts::catalogue()[static_cast<size_t>(fonts::current_font())];
            EXPECT_EQ(r.family, fonts::item_families()[static_cast<size_t>(c.choose)]);
            EXPECT_EQ(r.point_size, c.marked);
            ASSERT_NE(fonts::loaded_font(), nullptr);
            EXPECT_EQ(fonts::loaded_font()->header.point_size, c.marked);
        }
    }
}

TEST_F(Fonts, ChoosingAnotherFamilyMovesTheMark) {
    // Each family has the single size 12, so both choices end there whatever size was current, and
    // item 1 is also catalogue record 1.
    ASSERT_TRUE(file.install_specs({spec(3, 12, "Sans"), spec(7, 12, "Mono")}));
    fonts::select_family(0);
    fonts::select_family(1);
    EXPECT_EQ(ui::item_state(fonts::fonts_menu().items[0]), ui::kItemEnabled);
    EXPECT_EQ(ui::item_state(fonts::fonts_menu().items[1]), ui::kItemMarked);
    EXPECT_EQ(fonts::current_font(), 1);
    EXPECT_EQ(fonts::loaded_index(), 1);
}

// A new picture types in font 0, the first FONT resource, at its own size;
// a size the Text menu does not list gives way to the first it offers.
TEST_F(Fonts, PictureSetUpTypesInFontZeroAtItsOwnSize) {
    const struct {
        const char* what;
        std::vector<FontSpec> fonts;
        int marked;  // the size marked and typed in
        int font;    // the current catalogue record
    } cases[] = {
        {"12 points first, smaller sizes after it", {spec(0, 12), spec(0, 6), spec(0, 7), spec(1, 12)}, 12, 0},
        {"the first of its family's sizes", {spec(0, 6), spec(0, 12)}, 6, 0},
        {"13 is not listed: the smallest listed", {spec(0, 13), spec(0, 24), spec(0, 9)}, 9, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(file.install_specs(c.fonts));
        fonts::set_current_size(size_position(36));  // what an earlier picture left
        fonts::set_up_fonts();
        EXPECT_EQ(marked_size(), c.marked);
        EXPECT_EQ(fonts::current_font(), c.font);
        ASSERT_NE(fonts::loaded_font(), nullptr);
        EXPECT_EQ(fonts::loaded_font()->header.point_size, c.marked);
        EXPECT_EQ(ui::item_state(fonts::fonts_menu().items[0]), ui::kItemMarked);
    }
}

TEST_F(Fonts, NoFontsNoMenuNoLoad) {
    // Succeeds for an empty file too, as install() does not pass on what build_catalogue()
    // returns.
    ASSERT_TRUE(file.install({}));
    EXPECT_FALSE(fonts::have_fonts());
    EXPECT_TRUE(fonts::fonts_menu().items.empty());
    EXPECT_FALSE(fonts::load_current_font());
}

// Resources that must never be read past: the load refuses them, the
// catalogue leaves out those whose header is short.
TEST_F(Fonts, ShortResourcesAreRefused) {
    // A, B and C take 12 bits, hence 2 bytes a row and 16 strip bytes after the header; one_short
    // lacks the last of them. A height of 0xFFFF would need 131070.
    const std::vector<uint8_t> whole = fonts::testing::font_bytes(spec(1, 12));
    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;
        bool catalogued;
    };
    std::vector<uint8_t> header_only(whole.begin(), whole.begin() + fonts::kHeaderSize);
    std::vector<uint8_t> one_short(whole.begin(), whole.end() - 1);
    std::vector<uint8_t> tall = whole;
    le::put16(tall, fonts::kHeightOffset, 0xFFFF);
    const std::vector<Case> cases = {
        {"shorter than the header", std::vector<uint8_t>(whole.begin(), whole.begin() + 814), false},
        {"the header alone", header_only, true},
        {"one byte short of the strip", one_short, true},
        {"a height beyond the bytes", tall, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The damaged font comes first, so once catalogued it is font 0, the current one after the
        // reset. The whole font behind it shows that cataloguing goes on past a bad entry and that
        // the load does not turn to another record.
        ASSERT_TRUE(file.install({c.bytes, whole}));
        EXPECT_EQ(fonts::font_count(), 2);
        EXPECT_EQ(fonts::catalogue().size(), c.catalogued ? 2u : 1u);
        // When the damaged font is left out, the whole one becomes record 0 and would load, so the
        // refusals below do not apply.
        if (!c.catalogued) continue;
        EXPECT_FALSE(fonts::load_current_font());
        EXPECT_EQ(fonts::loaded_font(), nullptr);
        EXPECT_EQ(fonts::loaded_index(), -1);
    }
}

TEST_F(Fonts, LoadNeedsTheHeap) {
    ASSERT_TRUE(file.install_specs({spec(1, 12)}));
    // Taken after the catalogue is built, since that needs heap itself. The 100 bytes left cannot
    // hold the font, whose header alone is over 814.
    auto hog = platform::HeapBlock::allocate(platform::heap_free() - 100);
    ASSERT_TRUE(hog);
    EXPECT_FALSE(fonts::load_current_font());
    EXPECT_EQ(fonts::loaded_index(), -1);
    hog.reset();
    EXPECT_TRUE(fonts::load_current_font());
}

TEST(FontMetrics, AdvanceAndWidth) {
    FontSpec s = spec(1, 12);
    s.spacing = 2;
    s.space_width = 4;
    const auto bytes = fonts::testing::font_bytes(s);
    const auto font = fonts::view_font(bytes);
    ASSERT_TRUE(font);
    const fonts::FontHeader& h = font->header;
    // A 5, B 4, C 3 pixels wide; every advance adds the spacing of 2.
    EXPECT_EQ(fonts::advance('A', h), 7);
    // The space takes its width from space_width, 4 + 2. Z has no glyph and advances by 0, without
    // even the spacing.
    EXPECT_EQ(fonts::advance(' ', h), 6);
    EXPECT_EQ(fonts::advance('Z', h), 0);
    // The spacing after the last glyph counts as well: C adds 3 + 2 = 5, for 24 in all.
    EXPECT_EQ(fonts::string_width("AB C", h), 7 + 6 + 6 + 5);
    EXPECT_EQ(fonts::string_width("ZZ", h), 0);
    EXPECT_EQ(fonts::font_height(h), 8);
}

// Draw string lays each glyph's columns side by side, the space and the
// spacing as gaps, and touches nothing but the ink pixels, in both inks.
TEST(FontDrawing, GlyphColumnsAtThePoint) {
    platform::TestMachine tm;
    FontSpec s = spec(1, 12);
    // C gets strip bits 0-2, A 3-7 and B 8-11, so each glyph has to be found through its stored
    // position, not by its place in the alphabet.
    s.glyphs = {{'C', 3}, {'A', 5}, {'B', 4}};  // strip order differs from code order
    const auto bytes = fonts::testing::font_bytes(s);
    const auto font = fonts::view_font(bytes);
    ASSERT_TRUE(font);
    platform::Display& d = tm.display();
    for (bool set : {false, true}) {
        SCOPED_TRACE(set ? "white ink on black" : "black ink on white");
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) d.set_pixel(x, y, !set);
        const int x0 = 13, y0 = 40;
        fonts::draw_string(d, "AB C", *font, x0, y0, set);
        // Columns: A at 0-4, spacing 5, B at 6-9, spacing 10, space 11-13,
        // spacing 14, C at 15-17.
        struct Run {
            uint8_t code;
            int first, width;
        };
        const Run runs[] = {{'A', 0, 5}, {'B', 6, 4}, {'C', 15, 3}};
        // The text covers 13-30 across and 40-47 down; the larger window also catches stray pixels
        // around it.
        for (int y = 30; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                bool ink = false;
                for (const Run& r : runs)
                    if (y >= y0 && y < y0 + 8 && x >= x0 + r.first && x < x0 + r.first + r.width)
                        ink = fonts::testing::fixture_ink(r.code, x - x0 - r.first, y - y0);
                ASSERT_EQ(d.pixel(x, y), ink ? set : !set) << x << "," << y;
            }
    }
}

// A glyph whose columns run past the strip's row draws those as paper, and
// text at the display's bottom stops at its last row.
TEST(FontDrawing, NeverPastTheStripOrTheDisplay) {
    platform::TestMachine tm;
    FontSpec s = spec(1, 12);
    s.glyphs = {{'A', 8}};
    std::vector<uint8_t> bytes = fonts::testing::font_bytes(s);
    bytes[fonts::kWidthsOffset + 'A'] = 200;  // 192 columns past the row's one byte
    const auto font = fonts::view_font(bytes);
    ASSERT_TRUE(font);
    platform::Display& d = tm.display();
    for (auto& b : d.mem) b = 0xFF;
    fonts::draw_string(d, "A", *font, 0, d.height - 3, false);
    // Counting over the whole display catches ink taken from a following strip row or drawn
    // outside the glyph, as either would raise the total.
    int black = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) black += !d.pixel(x, y);
    // Three rows of 8 columns hold 6 + 5 + 5 = 16 ink pixels.
    int want = 0;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 8; ++k) want += fonts::testing::fixture_ink('A', k, r);
    EXPECT_EQ(black, want);
}

}  // namespace
