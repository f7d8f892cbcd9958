#include "imageops/gradient.h"

#include <gtest/gtest.h>

#include "platform/test_machine.h"

namespace {

// The 8 x 8 Bayer matrix by its closed form: the bits of (row xor column)
// and of row, interleaved and reversed.
int bayer(int row, int col) {
    int v = 0;
    for (int k = 0; k < 3; ++k) {
        v |= (((row ^ col) >> k) & 1) << (2 * (2 - k) + 1);
        v |= ((row >> k) & 1) << (2 * (2 - k));
    }
    return v;
}

// The heap the blocks are charged to, and settings at their start values.
class Gradient : public ::testing::Test {
protected:
    platform::TestMachine tm;
    imageops::GradientSettings settings;
};

TEST(DitherMatrix, IsTheOrderedDitherMatrix) {
    const auto& t = imageops::dither_thresholds();
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(t[static_cast<size_t>(r * 8 + c)], bayer(r, c)) << r << "," << c;
    const uint8_t first_rows[16] = {0, 32, 8, 40, 2, 34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26};
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(t[i], first_rows[i]);
}

// Start settings over a 64-pixel ramp: level e at ramp position e (ramp[e] = 4e).
TEST_F(Gradient, TheFourAnglesOverA64PixelRamp) {
    const struct {
        uint16_t angle;
        int w, h;
        bool along_x;        // the ramp follows x (else y)
        bool white_on_pass;  // threshold below the level gives white
    } cases[] = {{0, 64, 16, true, true}, {180, 64, 16, true, false}, {90, 16, 64, false, false},
                 {270, 16, 64, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        settings.angle = c.angle;
        const auto block = imageops::make_gradient({100, 50, 100 + c.w, 50 + c.h}, settings);
        ASSERT_TRUE(block);
        ASSERT_EQ(block->width(), c.w);
        ASSERT_EQ(block->height(), c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const int level = c.along_x ? x : y;
                const bool pass = bayer(x % 8, y % 8) < level;
                ASSERT_EQ(block->pixel(x, y), pass == c.white_on_pass) << x << "," << y;
            }
    }
}

TEST_F(Gradient, EdgesOfTheRampAtAngle0And180) {
    const auto count_black = [](const canvas::ImageBlock& b, int x) {
        int n = 0;
        for (int y = 0; y < b.height(); ++y) n += !b.pixel(x, y);
        return n;
    };
    const auto zero = imageops::make_gradient({0, 0, 64, 16}, settings);
    ASSERT_TRUE(zero);
    EXPECT_EQ(count_black(*zero, 0), 16) << "level 0: the left column is solid black";
    EXPECT_EQ(count_black(*zero, 63), 2) << "level 63: one black pixel per 8 x 8 cell";
    settings.angle = 180;
    const auto half = imageops::make_gradient({0, 0, 64, 16}, settings);
    ASSERT_TRUE(half);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_NE(half->pixel(x, y), zero->pixel(x, y)) << "180 is the complement of 0";
}

TEST_F(Gradient, BlockLeavesOutTheLastColumnAndRow) {
    const auto b = imageops::make_gradient({10, 10, 20, 15}, settings);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->bytes.size(), 2u * 5 + 4);
    EXPECT_EQ(b->bytes[0], 9);
    EXPECT_EQ(b->bytes[1], 0);
    EXPECT_EQ(b->bytes[2], 4);
    EXPECT_EQ(b->bytes[3], 0);
}

TEST_F(Gradient, RampValuesPast255Wrap) {
    // 0 to 500 over 64 columns: column 32 has ramp 250 (level 62), column 33 ramp 257.8,
    // of which the low 8 bits give 1 (level 0).
    settings.maximum = 500;
    const auto b = imageops::make_gradient({0, 0, 64, 8}, settings);
    ASSERT_TRUE(b);
    int white32 = 0, white33 = 0;
    for (int y = 0; y < 8; ++y) {
        white32 += b->pixel(32, y);
        white33 += b->pixel(33, y);
    }
    EXPECT_EQ(white32, 8) << "thresholds of column 0 of the matrix: 0, 32, 8, 40, 2, 34, 10, 42 all below 62";
    EXPECT_EQ(white33, 0);
}

TEST_F(Gradient, NothingWhenTheHeapIsShort) {
    // 64 x 16: a block of 132 bytes and a ramp of 64, both held while it is built.
    platform::HeapBudget& heap = tm.machine().heap;
    const size_t taken = heap.taken();
    heap.set_size(taken + 196);
    EXPECT_TRUE(imageops::make_gradient({0, 0, 64, 16}, settings));
    heap.set_size(taken + 195);
    EXPECT_FALSE(imageops::make_gradient({0, 0, 64, 16}, settings)) << "no room for the ramp";
    heap.set_size(taken + 100);
    EXPECT_FALSE(imageops::make_gradient({0, 0, 64, 16}, settings)) << "no room for the block";
    EXPECT_EQ(heap.taken(), taken) << "nothing is kept";
}

}  // namespace
