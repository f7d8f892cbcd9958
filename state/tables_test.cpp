/*
 * Checks the default tables by reading their raw bytes, without using the code that packs them:
 * patterns by their amount of ink, brushes by size words and drawn rows.
 */
#include "state/tables.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

TEST(Tables, PatternsRampFromWhiteToBlack) {
    // Black pixels of each tile, as the ramp lists them.
    const int black[app::kPatternCount] = {0,  1,  3,  5,  6,  8,  10, 11, 13, 15, 16, 18, 20,
                                             21, 23, 25, 26, 28, 30, 32, 33, 35, 36, 38, 40, 41,
                                             43, 45, 46, 48, 50, 52, 53, 55, 57, 58, 60, 64};
    const auto& t = app::default_patterns();
    for (int i = 0; i < app::kPatternCount; ++i) {
        int n = 0;
        // Counts set bits over the tile's eight rows, so the test fixes how dark a pattern is but
        // not where its pixels lie.
        for (int r = 0; r < 8; ++r) n += std::popcount(t[static_cast<size_t>(i * 8 + r)]);
        EXPECT_EQ(n, black[i]) << "pattern " << i;
    }
}

// The pixels of brush `index` as rows of '#' and '.', 16 wide.
std::string brush_rows(int index, int rows) {
    const auto& t = app::default_brushes();
    std::string out;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Skips the records before this one and the 4 size bytes: brush 2, row 1, x = 2 reads
            // byte 72 + 4 + 2 = 78.
            const uint8_t b = t[static_cast<size_t>(index * 36 + 4 + 2 * y + x / 8)];
            out += (b & (0x80 >> (x % 8))) ? '#' : '.';
        }
        out += '\n';
    }
    return out;
}

TEST(Tables, BrushShapesAndTheirSizes) {
    const auto& t = app::default_brushes();
    // Last column and last row, not width and height, so the 3 x 3 square is {2, 2}.
    const int sizes[8][2] = {{0, 0}, {2, 2}, {8, 7}, {0, 8}, {7, 0}, {11, 11}, {10, 10}, {10, 10}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(t[static_cast<size_t>(i * 36)] | (t[static_cast<size_t>(i * 36 + 1)] << 8), sizes[i][0]) << i;
        EXPECT_EQ(t[static_cast<size_t>(i * 36 + 2)] | (t[static_cast<size_t>(i * 36 + 3)] << 8), sizes[i][1]) << i;
    }
    // The fourth row is asked for to show that nothing lies below the square.
    EXPECT_EQ(brush_rows(1, 4), "###.............\n###.............\n###.............\n................\n");
    EXPECT_EQ(brush_rows(6, 3), ".....#..........\n....###.........\n...#####........\n");
    EXPECT_EQ(brush_rows(2, 2), "##..............\n.##.............\n");
    // Each row is 16 characters and a newline, so 17 * 10 is where row 10, the last, begins.
    EXPECT_EQ(brush_rows(7, 11).substr(17 * 10), "........#.......\n");
}

}  // namespace
