#include "imageops/grey_to_mono.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using imageops::Dither;

// White pixels of a converted block of `rows` rows of constant grey.
struct Block {
    std::vector<std::vector<uint8_t>> rows;
    uint32_t width;
    int white(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) const {
        int n = 0;
        for (uint32_t y = y0; y < y0 + h; ++y)
            for (uint32_t x = x0; x < x0 + w; ++x) n += (rows[y][x / 8] >> (7 - x % 8)) & 1;
        return n;
    }
};

Block convert(Dither method, uint32_t width, uint32_t height, uint8_t (*grey)(uint32_t x, uint32_t y)) {
    imageops::GreyToMono mono(method, width);
    Block b{{}, width};
    std::vector<uint8_t> g(width);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) g[x] = grey(x, y);
        b.rows.emplace_back((width + 7) / 8, 0x00);
        mono.convert(g, b.rows.back());
    }
    return b;
}

TEST(GreyToMono, EveryMethodKeepsTheDarknessOfAnEvenGrey) {
    // Over 64 x 64 pixels the share of white is the level's share of 255.
    // Atkinson drops a quarter of every error by design, which clips the
    // shadows to black and the highlights to white: only its middle holds.
    const struct { Dither method; std::vector<int> levels; } cases[] = {
        {Dither::Diffusion, {0, 1, 32, 64, 100, 128, 191, 254, 255}},
        {Dither::Ordered, {0, 1, 32, 64, 100, 128, 191, 254, 255}},
        {Dither::Atkinson, {0, 128, 255}}};
    for (const auto& c : cases) {
        for (const int level : c.levels) {
            static uint8_t g;
            g = static_cast<uint8_t>(level);
            const Block b = convert(c.method, 64, 64, [](uint32_t, uint32_t) { return g; });
            const double share = b.white(0, 0, 64, 64) / 4096.0;
            EXPECT_NEAR(share, level / 255.0, 0.01) << int(c.method) << " level " << level;
            if (level == 0 || level == 255) {
                EXPECT_EQ(share, level / 255.0);
            }
        }
    }
}

TEST(GreyToMono, OrderedDitherShowsExactlyTheLevelInEveryTile) {
    // 128 g >= (2 t + 1) 255 holds for round(g x 64 / 255) of the 64 thresholds.
    for (int level = 0; level < 256; ++level) {
        static uint8_t g;
        g = static_cast<uint8_t>(level);
        const Block b = convert(Dither::Ordered, 16, 16, [](uint32_t, uint32_t) { return g; });
        int expected = 0;
        for (int t = 0; t < 64; ++t) expected += 128 * level >= (2 * t + 1) * 255;
        for (uint32_t ty = 0; ty < 16; ty += 8)
            for (uint32_t tx = 0; tx < 16; tx += 8) EXPECT_EQ(b.white(tx, ty, 8, 8), expected) << level;
    }
}

TEST(GreyToMono, ThresholdIsWhiteFrom128AndPaddingIsWhite) {
    // A ramp 0..255 along 13-pixel rows (3 bits of padding in the last byte).
    const Block b = convert(Dither::Threshold, 13, 20, [](uint32_t x, uint32_t y) {
        return static_cast<uint8_t>((y * 13 + x) % 256);
    });
    for (uint32_t y = 0; y < 20; ++y) {
        for (uint32_t x = 0; x < 13; ++x)
            EXPECT_EQ(b.white(x, y, 1, 1), (y * 13 + x) % 256 >= 128) << x << "," << y;
        EXPECT_EQ(b.rows[y][1] & 0x07, 0x07);
    }
    for (const Dither m : {Dither::Diffusion, Dither::Atkinson, Dither::Ordered}) {
        const Block d = convert(m, 13, 4, [](uint32_t, uint32_t) { return uint8_t{0}; });
        for (const auto& row : d.rows) EXPECT_EQ(row[1], 0x07) << int(m);
    }
}

TEST(GreyToMono, DiffusionFollowsAGradientBlockByBlock) {
    // A horizontal ramp: every 32 x 32 block keeps its mean darkness within 2 %.
    const Block b = convert(Dither::Diffusion, 256, 64, [](uint32_t x, uint32_t) {
        return static_cast<uint8_t>(x);
    });
    for (uint32_t bx = 0; bx < 256; bx += 32) {
        double mean = 0;
        for (uint32_t x = bx; x < bx + 32; ++x) mean += x / 255.0;
        mean /= 32;
        for (uint32_t by = 0; by < 64; by += 32)
            EXPECT_NEAR(b.white(bx, by, 32, 32) / 1024.0, mean, 0.02) << bx << "," << by;
    }
}

// Noise over a slow ramp: every error sum the diffusions can meet, and
// rows that differ, so a row converted with the wrong row's error shows.
std::vector<uint8_t> noisy_picture(uint32_t width, uint32_t height) {
    std::mt19937 random(width * 7919 + height);
    std::vector<uint8_t> grey(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            grey[size_t{y} * width + x] = static_cast<uint8_t>((x + y) / 4 % 256 / 2 + random() % 128);
    return grey;
}

TEST(ParallelGreyToMono, EveryMethodGivesTheRowAtATimeResultBitForBit) {
    // Widths around a byte and around the stretch a worker converts
    // between two marks (1024), on one worker, two, and more than rows in
    // the ring can keep busy.
    const uint32_t widths[] = {1, 7, 9, 1023, 1025, 2051};
    const unsigned workers[] = {0, 1, 2, 7};
    for (const Dither method : {Dither::Diffusion, Dither::Atkinson, Dither::Ordered, Dither::Threshold})
        for (const uint32_t width : widths) {
            const uint32_t height = 61;
            const std::vector<uint8_t> grey = noisy_picture(width, height);
            const size_t bytes = (width + 7) / 8;
            std::vector<uint8_t> expected(bytes * height);
            imageops::GreyToMono mono(method, width);
            for (uint32_t y = 0; y < height; ++y)
                mono.convert(std::span(grey).subspan(y * width, width), std::span(expected).subspan(y * bytes, bytes));
            for (const unsigned n : workers) {
                SCOPED_TRACE(::testing::Message() << "method " << int(method) << ", width " << width << ", "
                                                  << n << " workers");
                std::vector<uint8_t> got(bytes * height, 0x55);
                std::vector<uint32_t> order;
                imageops::ParallelGreyToMono parallel(method, width, n, [&](uint32_t index, std::span<const uint8_t> row) {
                    ASSERT_EQ(row.size(), bytes);
                    order.push_back(index);
                    std::copy(row.begin(), row.end(), got.begin() + static_cast<std::ptrdiff_t>((index - 100) * bytes));
                });
                // The indexes are the caller's own, handed back in order.
                for (uint32_t y = 0; y < height; ++y) parallel.push(std::span(grey).subspan(y * width, width), y + 100);
                parallel.finish();
                ASSERT_EQ(order.size(), height);
                for (uint32_t y = 0; y < height; ++y) ASSERT_EQ(order[y], y + 100);
                for (uint32_t y = 0; y < height; ++y)
                    ASSERT_TRUE(std::equal(got.begin() + y * bytes, got.begin() + (y + 1) * bytes,
                                           expected.begin() + y * bytes))
                        << "row " << y;
            }
        }
}

TEST(ParallelGreyToMono, StoppedHalfWayItEndsWithoutTheRestOfThePicture) {
    // A load given up on (Esc, a bad row): the workers end though the rows
    // they wait for never come, and no row after the stop is handed on.
    for (const Dither method : {Dither::Diffusion, Dither::Atkinson, Dither::Threshold}) {
        const uint32_t width = 3000, height = 200;
        const std::vector<uint8_t> grey = noisy_picture(width, height);
        size_t handed = 0;
        {
            imageops::ParallelGreyToMono parallel(method, width, 3, [&](uint32_t, std::span<const uint8_t>) { ++handed; });
            for (uint32_t y = 0; y < height / 2; ++y) parallel.push(std::span(grey).subspan(y * width, width), y);
        }
        EXPECT_LT(handed, height / 2) << int(method);
    }
}

}  // namespace
