/*
 * Checks the row fills, the desktop pattern, the text drawing and the built-in font. The drawing
 * tests start from a display filled with one known byte, draw, and then compare whole rows or
 * 8-byte cells, so stray writes show up as well as missing ones. The font tests read the glyph
 * table directly and need no display; the box-drawing test takes its reference strokes from the
 * font's own plain lines.
 */
#include "canvas/screen.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

namespace {

using canvas::kFont8x8;
using platform::Display;
using platform::DisplayKind;

// The reset comes first because it sets up the memory for the chosen kind, and the fill then
// covers exactly that memory.
Display filled(DisplayKind kind, uint8_t value) {
    Display d;
    d.reset(kind);
    std::fill(d.mem.begin(), d.mem.end(), value);
    return d;
}

bool row_is(const Display& d, int y, uint8_t value) {
    for (int i = 0; i < d.bytes_per_row; ++i)
        if (d.row(y)[i] != value) return false;
    return true;
}

// The bytes of one 8-row text cell at byte column `col` from row `y`.
std::array<uint8_t, 8> cell(const Display& d, int col, int y) {
    std::array<uint8_t, 8> out{};
    for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = d.row(y + i)[col];
    return out;
}

using Cell = std::array<uint8_t, 8>;

// ---- Fill rows and the desktop -------------------------------------------------

TEST(FillRows, PaintsTheMenuBarRowsAndNothingElse) {
    // The background 0x5A differs from both fill values, so a row that was missed or wrongly
    // painted cannot pass for the other.
    Display d = filled(DisplayKind::Vga, 0x5A);
    canvas::fill_rows(d, 0, canvas::kMenuBarWhiteRows, 0xFF);
    canvas::fill_rows(d, canvas::kMenuBarRuleTop, canvas::kMenuBarRuleRows, 0x00);
    for (int y = 0; y < d.height; ++y) {
        const uint8_t want = y < 10 ? 0xFF : y < 12 ? 0x00 : 0x5A;
        ASSERT_TRUE(row_is(d, y, want)) << "row " << y;
    }
}

TEST(FillRows, RowsOffTheScreenAreSkipped) {
    Display d = filled(DisplayKind::Ega, 0x5A);
    // Rows 347 to 356 are requested but the display ends at 349, so three rows change. The next
    // call covers rows -3 to 0, of which only row 0 exists.
    canvas::fill_rows(d, 347, 10, 0x00);
    canvas::fill_rows(d, -3, 4, 0x00);
    for (int y = 0; y < d.height; ++y)
        EXPECT_TRUE(row_is(d, y, (y == 0 || y >= 347) ? 0x00 : 0x5A)) << "row " << y;
}

struct DesktopCase {
    DisplayKind kind;
    int height;
    uint8_t first_row;  // row 12
    uint8_t last_row;   // height - 1: height - row = 1, odd
};

TEST(PaintDesktop, AlternatesByDistanceFromTheBottom) {
    const DesktopCase cases[] = {
        {DisplayKind::Vga, 480, 0xAA, 0x55},       // 480 - 12 = 468, even
        {DisplayKind::Ega, 350, 0xAA, 0x55},       // 338, even
        {DisplayKind::Hercules, 348, 0xAA, 0x55},  // 336, even
        {DisplayKind::Cga, 200, 0xAA, 0x55},       // 188, even
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        Display d = filled(c.kind, 0x3C);
        // The expected values and row indexes below come from the table's height, so a display of
        // another height must stop the test here.
        ASSERT_EQ(d.height, c.height);
        canvas::paint_desktop(d);
        EXPECT_TRUE(row_is(d, 12, c.first_row));
        EXPECT_TRUE(row_is(d, c.height - 1, c.last_row));
        for (int y = 0; y < d.height; ++y) {
            const uint8_t want = y < 12 ? 0x3C : (c.height - y) % 2 == 0 ? 0xAA : 0x55;
            ASSERT_TRUE(row_is(d, y, want)) << "row " << y;
        }
    }
}

// ---- Text ------------------------------------------------------------------------

TEST(DrawText, PlainMaskShowsTheGlyphBlackOnWhite) {
    Display d = filled(DisplayKind::Vga, 0x5A);
    // Expected bytes are inverted ink: the top row of 'A', ..##...., is 0x30, which appears on
    // screen as 0xCF.
    canvas::draw_text(d, 13, 20, "A\xDB", canvas::kTextNormal);  // x 13 is byte column 1
    // 'A': ..##.... .####... ##..##.. ##..##.. ######.. ##..##.. ##..##.. ........
    EXPECT_EQ(cell(d, 1, 20), (Cell{0xCF, 0x87, 0x33, 0x33, 0x03, 0x33, 0x33, 0xFF}));
    EXPECT_EQ(cell(d, 2, 20), (Cell{0, 0, 0, 0, 0, 0, 0, 0}));  // full block: all ink
    EXPECT_EQ(cell(d, 0, 20), (Cell{0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}));
    EXPECT_EQ(cell(d, 3, 20), (Cell{0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}));
    // Rows 19 and 28 lie directly above and below the cell's rows 20 to 27, so this pair catches a
    // glyph drawn one row too high or too low.
    EXPECT_TRUE(row_is(d, 19, 0x5A));
    EXPECT_TRUE(row_is(d, 28, 0x5A));
}

TEST(DrawText, GreyMaskTakesLowByteOnEvenRowsAndHighByteOnOdd) {
    Display d = filled(DisplayKind::Vga, 0x00);
    canvas::draw_text(d, 80, 40, "\xDB \x01", canvas::kTextGrey);
    // NOT (0xFF AND 0x55) on even rows, NOT (0xFF AND 0xAA) on odd rows.
    EXPECT_EQ(cell(d, 10, 40), (Cell{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}));
    // A space has no ink for the mask to act on, so its rows come out white whichever mask byte
    // applies.
    EXPECT_EQ(cell(d, 11, 40), (Cell{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));  // space
    Cell smiley{};
    for (size_t i = 0; i < 8; ++i)
        smiley[i] = static_cast<uint8_t>(~(kFont8x8[0x01][i] & (i % 2 ? 0xAA : 0x55)));
    EXPECT_EQ(cell(d, 12, 40), smiley);
}

TEST(DrawText, StopsAtTheFirstNulAndNeverWraps) {
    Display d = filled(DisplayKind::Vga, 0x5A);
    // The explicit length 3 keeps the NUL and the block after it inside the view; built from the
    // bare literal, the view would already end before the NUL and the stop inside draw_text would
    // go untested.
    canvas::draw_text(d, 0, 0, std::string_view("\xDB\0\xDB", 3), canvas::kTextNormal);
    EXPECT_EQ(d.row(0)[0], 0x00);
    // The NUL must not be drawn as a character either: its blank glyph would have turned this byte
    // to 0xFF.
    EXPECT_EQ(d.row(0)[1], 0x5A);

    // Starts in the last byte column, four rows above the bottom. The second and third characters
    // fall in columns 80 and 81 and are skipped, and only glyph rows 0 to 3 land on the display.
    canvas::draw_text(d, 79 * 8, 476, "\xDB\xDB\xDB", canvas::kTextNormal);
    for (int y = 476; y < 480; ++y) EXPECT_EQ(d.row(y)[79], 0x00) << "row " << y;
    EXPECT_EQ(d.row(477)[0], 0x5A);  // not the next row's first byte
    EXPECT_EQ(d.row(476)[78], 0x5A);
}

// ---- The font --------------------------------------------------------------------

int ink(uint8_t ch) {
    // Counts set pixels over the eight rows, so the result runs from 0 for a blank glyph to 64 for
    // a full block.
    int n = 0;
    for (uint8_t b : kFont8x8[ch]) n += std::popcount(b);
    return n;
}

TEST(Font, OnlyTheBlankCharactersAreBlank) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int ch = 0; ch < 256; ++ch) {
        const bool blank = ch == 0x00 || ch == 0x20 || ch == 0xFF;
        EXPECT_EQ(ink(static_cast<uint8_t>(ch)) == 0, blank) << "character " << std::hex << ch;
    }
}

TEST(Font, BlockAndShadeCharacters) {
    using Glyph = std::array<uint8_t, 8>;
    EXPECT_EQ(kFont8x8[0xDB], (Glyph{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));  // full
    EXPECT_EQ(kFont8x8[0xDC], (Glyph{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));  // lower half
    EXPECT_EQ(kFont8x8[0xDF], (Glyph{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));  // upper half
    EXPECT_EQ(kFont8x8[0xDD], (Glyph{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}));  // left
    EXPECT_EQ(kFont8x8[0xDE], (Glyph{0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}));  // right
    EXPECT_LT(ink(0xB0), ink(0xB1));  // light, medium, dark shade
    // Medium shade must ink exactly half of the cell's 64 pixels; the other two shades are only
    // required to lie on either side of it.
    EXPECT_EQ(ink(0xB1), 32);
    EXPECT_LT(ink(0xB1), ink(0xB2));
}

// Box-drawing characters of code page 437 by their four arms, so that they
// join: 0 none, 1 single line, 2 double line.
struct Box {
    uint8_t ch;
    // The arm values index the three-entry reference tables in the test below, so they must stay
    // within 0 to 2.
    int up, down, left, right;
};

// The entries run through every code from 0xB3 to 0xDA in order. As an example, 0xB5 has single
// arms up and down, a double arm to the left and nothing on the right.
constexpr Box kBoxes[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
    {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
    {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
    {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
    {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
    {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
    {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
    {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
    {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

// The column bits of a glyph's left (bit 7) or right (bit 0) edge, row 0 in bit 7.
uint8_t edge_column(uint8_t ch, unsigned bit) {
    unsigned out = 0;
    // Each step shifts the earlier rows up one place, so row 0 ends in bit 7. An edge inked only
    // in row 3 gives 0x10.
    for (size_t i = 0; i < 8; ++i) out = (out << 1) | ((kFont8x8[ch][i] >> bit) & 1u);
    return static_cast<uint8_t>(out);
}

TEST(Font, BoxDrawingCharactersMeetTheirNeighbours) {
    // Where a single or double line crosses a cell edge, taken from the plain
    // lines; all other box characters must cross their edges at the same place.
    const uint8_t vertical[3] = {0, kFont8x8[0xB3][0], kFont8x8[0xBA][0]};
    // Both entries come from left edges, yet right edges are compared with them too, since a line
    // leaving one cell must enter the next at the same height.
    const uint8_t horizontal[3] = {0, edge_column(0xC4, 7), edge_column(0xCD, 7)};
    // These checks guard the references themselves: if a plain line were blank at its edge, its
    // entry would equal the "no arm" entry 0 and the comparisons below would prove little.
    ASSERT_EQ(std::popcount(vertical[1]), 1);
    ASSERT_EQ(std::popcount(vertical[2]), 2);
    ASSERT_EQ(std::popcount(horizontal[1]), 1);
    ASSERT_EQ(std::popcount(horizontal[2]), 2);
    for (const Box& b : kBoxes) {
        SCOPED_TRACE(::testing::Message() << "character " << std::hex << int{b.ch});
        // An arm of 0 selects the value 0, so the edge must then be completely empty, not merely
        // lack a line at the usual place.
        EXPECT_EQ(kFont8x8[b.ch][0], vertical[b.up]);
        EXPECT_EQ(kFont8x8[b.ch][7], vertical[b.down]);
        EXPECT_EQ(edge_column(b.ch, 7), horizontal[b.left]);
        EXPECT_EQ(edge_column(b.ch, 0), horizontal[b.right]);
    }
}

}  // namespace
