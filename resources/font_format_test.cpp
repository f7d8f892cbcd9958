#include "resources/font_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using res::font::read_header;
using res::font::view_font;

// A resource written byte by byte at the offsets of the layout: the header
// and a strip of `height` rows of `per_row` bytes, each byte its own index.
std::vector<uint8_t> resource(uint16_t height, uint16_t per_row) {
    std::vector<uint8_t> b(815 + size_t{height} * per_row, 0);
    const std::string name = "Serif";
    std::copy(name.begin(), name.end(), b.begin());
    b[33] = 7;    // family
    b[34] = 14;   // point size
    b[35 + 'A'] = 5;
    b[291 + 2 * 'A'] = 0x34, b[291 + 2 * 'A' + 1] = 0x12;
    b[803] = b[804] = b[809] = b[810] = 0xEE;  // reserved: read as nothing
    b[805] = static_cast<uint8_t>(height), b[806] = static_cast<uint8_t>(height >> 8);
    b[807] = static_cast<uint8_t>(per_row), b[808] = static_cast<uint8_t>(per_row >> 8);
    b[811] = 1, b[812] = 0;  // spacing
    b[813] = 4, b[814] = 1;  // space width 260
    for (size_t i = 815; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i - 815);
    return b;
}

TEST(FontFormat, HeaderFieldsAtTheirOffsets) {
    const auto h = read_header(resource(3, 2));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->name, "Serif");
    EXPECT_EQ(h->family, 7);
    EXPECT_EQ(h->point_size, 14);
    EXPECT_EQ(h->widths['A'], 5);
    EXPECT_EQ(h->widths['B'], 0);
    EXPECT_EQ(h->positions['A'], 0x1234);
    EXPECT_EQ(h->positions['B'], 0);
    EXPECT_EQ(h->height, 3);
    EXPECT_EQ(h->bytes_per_row, 2);
    EXPECT_EQ(h->spacing, 1);
    EXPECT_EQ(h->space_width, 260);
}

// The face name ends at its NUL and is at most 32 characters, whatever the
// 33rd byte of the field holds.
TEST(FontFormat, FaceNameField) {
    const struct {
        std::string field;  // the first bytes of the 33-byte field, the rest NUL
        std::string name;
    } cases[] = {
        {"", ""},
        {std::string("Sans\0junk", 9), "Sans"},
        {std::string(32, 'n'), std::string(32, 'n')},
        {std::string(33, 'n'), std::string(32, 'n')},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b = resource(0, 0);
        std::fill(b.begin(), b.begin() + 33, 0);
        std::copy(c.field.begin(), c.field.end(), b.begin());
        const auto h = read_header(b);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->name, c.name) << c.field.size() << " bytes";
    }
}

// The header needs its 815 bytes; the view also the whole strip it
// announces, and sees no further than that strip.
TEST(FontFormat, ViewNeedsTheWholeStrip) {
    const std::vector<uint8_t> whole = resource(3, 2);  // 815 + 6 bytes
    const struct {
        size_t size;
        bool header, view;
    } cases[] = {
        {814, false, false}, {815, true, false}, {820, true, false}, {821, true, true}, {830, true, true},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b(whole.begin(), whole.begin() + static_cast<long>(std::min(c.size, whole.size())));
        b.resize(c.size, 0xFF);
        EXPECT_EQ(read_header(b).has_value(), c.header) << c.size;
        const auto v = view_font(b);
        ASSERT_EQ(v.has_value(), c.view) << c.size;
        if (v) {
            EXPECT_EQ(std::vector<uint8_t>(v->strip.begin(), v->strip.end()),
                      (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}))
                << c.size;
        }
    }
}

// Bit k of a row is bit 7 - k % 8 of the row's byte k / 8; past the row or
// the rows, paper.
TEST(FontFormat, InkBitOrder) {
    std::vector<uint8_t> b = resource(2, 2);
    std::fill(b.begin() + 815, b.end(), 0);
    b[815 + 2 + 1] = 0x41;  // row 1, byte 1: bits 9 and 15
    const auto v = view_font(b);
    ASSERT_TRUE(v);
    for (int r = -1; r <= 2; ++r)
        for (uint32_t bit = 0; bit < 24; ++bit)
            EXPECT_EQ(v->ink(r, bit), r == 1 && (bit == 9 || bit == 15)) << r << "," << bit;
}

}  // namespace
