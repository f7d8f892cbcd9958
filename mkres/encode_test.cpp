/*
 * Checks the conversions from a manifest source to an entry's bytes, from text art and PBM parsing
 * through bit packing to the table of kinds. The same 10 x 2 picture is fed in by several routes
 * and compared with two hand-worked blocks, one per polarity, so a change in parsing, padding or
 * bit order shows up against fixed bytes. Further cases probe the size limits, the wording of
 * refusals and the lookup of kinds by name.
 */
#include "mkres/encode.h"

#include <gtest/gtest.h>

namespace {

using mkres::Bits;
using mkres::Bytes;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The name doubles as the path, so a kind that looks at either one sees the same extension.
mkres::Source source(std::string name, std::string_view content) {
    return {name, name, bytes_of(content)};
}

// A 10 x 2 picture: the top-left and the bottom-right pixel black.
// Stride (10 + 7) / 8 = 2; header 9, 1. Bit 1 = white, leftmost pixel 0x80:
// row 0 = 0111 1111, 11|11 1111 (6 padding bits, white)
// row 1 = 1111 1111, 10|11 1111
const Bytes kCornersWhiteIsOne{9, 0, 1, 0, 0x7F, 0xFF, 0xFF, 0xBF};
// The data bytes are the complement of those above (0x7F becomes 0x80, 0xBF becomes 0x40), padding
// included; the four header bytes do not change with the polarity.
const Bytes kCornersBlackIsOne{9, 0, 1, 0, 0x80, 0x00, 0x00, 0x40};

// The text mixes CRLF and LF, trailing blanks, an empty line and a comment between the rows, and
// its last row has no newline; none of these may add a row or a column.
TEST(Encode, ArtBecomesAnImageBlock) {
    const auto art = mkres::parse_art(
        "; corners\r\n"
        "#.........  \r\n"
        "\n"
        "; between the rows\n"
        ".........#",
        "corners.art");
    ASSERT_TRUE(art) << art.error;
    EXPECT_EQ(art.value->width, 10u);
    EXPECT_EQ(art.value->height, 2u);
    EXPECT_EQ(mkres::image_block(*art.value, Bits::OneIsWhite).value, kCornersWhiteIsOne);
    EXPECT_EQ(mkres::image_block(*art.value, Bits::OneIsBlack).value, kCornersBlackIsOne);
}

TEST(Encode, PbmGivesTheSameBlockAsArt) {
    // PBM says 1 = black; the raw rows' padding bits carry junk that must not
    // reach the block.
    Bytes p4 = bytes_of("P4\n# corners\n10 2\n");
    // In 0x3F the top two bits are pixels 8 and 9, both white, and the six set bits below are
    // junk. In 0x7F they are 01, which makes pixel 9 black, again with junk below.
    for (int b : {0x80, 0x3F, 0x00, 0x7F}) p4.push_back(static_cast<uint8_t>(b));
    // Plain PBM separates its numbers by any white space and may break a row anywhere, hence the
    // size on two lines and the gap inside the second row.
    const std::string p1 = "P1\n# corners\n10\n2\n1000000000\n00000000 01\n";

    for (const auto& src : {mkres::Source{"corners.pbm", "", p4}, source("c.pbm", p1)}) {
        SCOPED_TRACE(src.name);
        auto pic = mkres::read_picture(src);
        ASSERT_TRUE(pic) << pic.error;
        EXPECT_EQ(mkres::image_block(*pic.value, Bits::OneIsWhite).value, kCornersWhiteIsOne);
    }
    // The kinds choose PBM by its magic whatever the name says.
    auto ink = mkres::find_kind("ink-image")->encode({"corners.art", "", p4});
    EXPECT_EQ(ink.value, kCornersBlackIsOne);
}

TEST(Encode, BlockSizes) {
    struct Case {
        uint32_t width, height;
        size_t size;  // 0: refused
    };
    // Sizes are 4 header bytes plus height times the stride: 80 x 6553 gives 10 * 6553 + 4 =
    // 65534, and one more row gives 65544. The 65537 x 1 picture would need only 8197 bytes, so
    // only the width field can refuse it.
    for (const Case& c : {
             Case{1, 1, 5},
             Case{8, 3, 4 + 3},
             Case{9, 3, 4 + 6},
             Case{80, 6553, 4 + 65530},  // exactly the largest block
             Case{80, 6554, 0},
             Case{65537, 1, 0},  // width - 1 does not fit 16 bits
         }) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        mkres::Bitmap bm{c.width, c.height, Bytes(size_t{c.width} * c.height, 1)};
        auto block = mkres::image_block(bm, Bits::OneIsWhite);
        ASSERT_EQ(block.value.has_value(), c.size != 0) << block.error;
        if (!block) continue;
        EXPECT_EQ(block.value->size(), c.size);
        EXPECT_EQ((*block.value)[0] | (*block.value)[1] << 8, static_cast<int>(c.width - 1));
        EXPECT_EQ((*block.value)[2] | (*block.value)[3] << 8, static_cast<int>(c.height - 1));
        // All black: only the padding bits of each row's last byte are set.
        const size_t stride = (c.width + 7) / 8;
        // A width of 9 leaves one pixel in the last byte, so 0xFF >> 1 = 0x7F is padding. A
        // multiple of 8 has no padding, and the shift by 8 gives 0.
        const uint8_t last = static_cast<uint8_t>(0xFF >> (c.width % 8 ? c.width % 8 : 8));
        EXPECT_EQ((*block.value)[4 + stride - 1], last);
        EXPECT_EQ(block.value->back(), last);
    }
}

TEST(Encode, BadPicturesSayWhereAndWhy) {
    struct Case {
        const char* name;
        std::string content;
        const char* message;
    };
    const Case cases[] = {
        {"rows.art", "##.\n; ok\n#.\n", "rows.art:3: row is 2 pixels wide, the row at line 1 is 3"},
        {"chars.art", "...\n.x.\n", "chars.art:2: column 2: 'x' is not a pixel"},
        {"lead.art", "..\n ..\n", "lead.art:2: column 1: ' '"},
        {"empty.art", "; nothing\n\n", "empty.art: no pixel rows"},
        {"grey.pbm", "P2\n2 2\n", "grey.pbm:1: not a PBM picture"},
        {"short.pbm", "P4\n16 9\n\xff\xff\xff", "short.pbm:2: PBM data ends before the 9 rows"},
        {"rows.pbm", "P4\n16 4\n\xff\xff\xff", "rows.pbm:2: PBM raster ends in row 2 of 4"},
        {"zero.pbm", "P1 0 3\n", "bad PBM width or height"},
        {"pixel.pbm", "P1\n2 2\n10\n12\n", "pixel.pbm:4: '2' is not a PBM pixel"},
        {"few.pbm", "P1\n2 2\n10\n1\n\n\n\n", "PBM pixels end early"},  // filler keeps the size check quiet
        {"huge.pbm", "P4 99999 1\n", "larger than an image block can say"},
        {"picture.txt", "..\n", "picture.txt: neither a .art file nor a P1 or P4 PBM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pic = mkres::read_picture(source(c.name, c.content));
        EXPECT_FALSE(pic);
        // Only the given fragment has to occur, so an entry without a file name leaves the
        // position in the message unchecked.
        EXPECT_NE(pic.error.find(c.message), std::string::npos) << pic.error;
    }
}

TEST(Encode, KindsTable) {
    // A zero byte, 0xFF and the letters of a PBM magic must all pass through the raw kind
    // unchanged.
    const Bytes anything{0, 1, 0xFF, 'P', '4'};
    ASSERT_NE(mkres::find_kind("raw"), nullptr);
    EXPECT_EQ(mkres::find_kind("raw")->encode({"x.bin", "x.bin", anything}).value, anything);
    EXPECT_EQ(mkres::find_kind("image")->encode(source("c.art", "#.........\n.........#\n")).value,
              kCornersWhiteIsOne);
    // A parse error has to come out of the encoder as a failed result, not as an empty or partial
    // block.
    EXPECT_FALSE(mkres::find_kind("image")->encode(source("c.art", "#.\n#\n")));
    // Names match exactly, case included, and an unknown one gives a null pointer that callers
    // must test.
    EXPECT_EQ(mkres::find_kind("Image"), nullptr);
    EXPECT_EQ(mkres::find_kind(""), nullptr);
}

}  // namespace
