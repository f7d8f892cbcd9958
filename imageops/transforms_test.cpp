/*
 * Checks the transforms against slow per-pixel rules, hand-drawn fixtures and exact expected
 * numbers. Pixels and fill bits are judged apart: same_pixels looks only inside the width,
 * fill_bits only beyond it. Fixtures come with their fill bits set (pattern_block) or clear
 * (from_art), so a transform that mistakes them for pixels is caught with either value. The smudge
 * tests replace the random source with fixed or seeded functions that keep their state in globals.
 */
#include "imageops/transforms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "imageops/test_blocks.h"

namespace {

using canvas::ImageBlock;
using imageops::pattern_block;

// Sizes are compared first, so both blocks are read within the same bounds. Fill bits are ignored,
// which lets a rotated block with clear ones match a start that has them set.
bool same_pixels(const ImageBlock& a, const ImageBlock& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

// The bits beyond the width in every row's last byte, as 0 (all clear), 1 (all set) or -1 (mixed).
int fill_bits(const ImageBlock& b) {
    const int spare = (8 - b.width() % 8) % 8;
    // A width that is a multiple of 8 has no fill bits and reports 0, hence the w % 8 ? 1 : 0
    // expected by callers.
    if (spare == 0) return 0;
    // Width 13 leaves 3 spare bits, mask 0x07.
    const auto mask = static_cast<uint8_t>((1u << spare) - 1);
    bool any_set = false, any_clear = false;
    for (int y = 0; y < b.height(); ++y) {
        const uint8_t v = b.row(y).back() & mask;
        // A row whose spare bits are partly set, such as 0x05 under mask 0x07, raises both flags
        // and so gives -1 by itself.
        any_set |= v != 0;
        any_clear |= v != mask;
    }
    return any_set && any_clear ? -1 : any_set ? 1 : 0;
}

// Black pixels of a fixture, drawn as rows of '#'.
ImageBlock from_art(std::initializer_list<const char*> rows) {
    // The first string sets the width, so there must be at least one row and the others must be no
    // shorter.
    const int w = static_cast<int>(std::strlen(*rows.begin())), h = static_cast<int>(rows.size());
    ImageBlock b = *ImageBlock::create(w, h, 0x00);  // fill bits clear: black, which must not count
    int y = 0;
    for (const char* r : rows) {
        for (int x = 0; x < w; ++x) b.set_pixel(x, y, r[x] != '#');
        ++y;
    }
    return b;
}

// --- Invert, flips and rotations ---

TEST(BlockTransforms, InvertTwiceRestoresEveryByte) {
    const ImageBlock start = pattern_block(13, 5);
    ImageBlock b = start;
    imageops::invert(b);
    // Starts at 4 to pass over the header, which invert leaves alone; the comparison of whole byte
    // vectors at the end covers it.
    for (size_t i = 4; i < b.bytes.size(); ++i) ASSERT_EQ(b.bytes[i], static_cast<uint8_t>(~start.bytes[i])) << i;
    EXPECT_EQ(fill_bits(b), 0) << "the fill bits are complemented with the rest";
    imageops::invert(b);
    EXPECT_EQ(b.bytes, start.bytes);
}

TEST(BlockTransforms, FlipsMirrorAndClearTheFillBits) {
    // Widths lie below, on and just past byte borders, so mirroring runs both with and without a
    // shift. Height 1 has nothing to swap, 4 swaps every row and 5 keeps a middle one.
    for (const int w : {1, 5, 8, 9, 13, 16, 23}) {
        for (const int h : {1, 4, 5}) {
            SCOPED_TRACE(::testing::Message() << w << " x " << h);
            const ImageBlock start = pattern_block(w, h, static_cast<unsigned>(w * 31 + h));
            ImageBlock hor = start, ver = start;
            imageops::flip_horizontal(hor);
            imageops::flip_vertical(ver);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    ASSERT_EQ(hor.pixel(w - 1 - x, y), start.pixel(x, y)) << x << "," << y;
                    ASSERT_EQ(ver.pixel(x, h - 1 - y), start.pixel(x, y)) << x << "," << y;
                }
            EXPECT_EQ(fill_bits(hor), 0);
            EXPECT_EQ(fill_bits(ver), w % 8 ? 1 : 0) << "rows move whole, fill bits and all";
            EXPECT_EQ(hor.bytes.size(), start.bytes.size());
        }
    }
}

TEST(BlockTransforms, QuarterTurnsByTheirDefinition) {
    // ##.      counterclockwise (90):  .#     clockwise (270):  .#
    // ..#                              #.                       .#
    //                                  #.                       #.
    const ImageBlock b = from_art({"##.", "..#"});
    // Three columns leave five clear fill bits in each row, which would turn up as extra black if
    // a rotation read them.
    const struct {
        int degrees;
        ImageBlock want;
    } cases[] = {{90, from_art({".#", "#.", "#."})}, {270, from_art({".#", ".#", "#."})}, {180, from_art({"#..", ".##"})}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const auto r = imageops::rotate(b, c.degrees);
        ASSERT_TRUE(r);
        EXPECT_TRUE(same_pixels(*r, c.want));
        EXPECT_EQ(fill_bits(*r), 0);
        // The sizes differ by angle: three one-byte rows after a quarter turn, two after the half
        // turn.
        EXPECT_EQ(r->bytes.size(), c.want.bytes.size());
    }
    EXPECT_FALSE(imageops::rotate(b, 45));
}

TEST(BlockTransforms, TurnsThatComeBackToTheStart) {
    // Applies the angles from left to right. The result of rotate is dereferenced unchecked, so
    // only valid angles belong in the lists.
    const auto turn = [](const ImageBlock& b, std::initializer_list<int> steps) {
        ImageBlock r = b;
        for (int d : steps) r = *imageops::rotate(r, d);
        return r;
    };
    // The sizes cover sides that are not multiples of 8, a square without fill bits, a single
    // column and a single row.
    for (const auto& [w, h] : {std::pair{13, 5}, std::pair{8, 8}, std::pair{1, 17}, std::pair{30, 1}}) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        const ImageBlock b = pattern_block(w, h, static_cast<unsigned>(w + 7 * h));
        EXPECT_TRUE(same_pixels(turn(b, {90, 270}), b));
        EXPECT_TRUE(same_pixels(turn(b, {270, 90}), b));
        EXPECT_TRUE(same_pixels(turn(b, {90, 90, 90, 90}), b));
        EXPECT_TRUE(same_pixels(turn(b, {180, 180}), b));
        // Sets two quarter turns, done pixel by pixel, against the half turn, done by mirroring
        // bytes, so a mistake in either shows.
        EXPECT_TRUE(same_pixels(turn(b, {90, 90}), turn(b, {180})));
        ImageBlock flipped = b;
        imageops::flip_horizontal(flipped);
        imageops::flip_vertical(flipped);
        EXPECT_TRUE(same_pixels(turn(b, {180}), flipped));
    }
}

TEST(BlockTransforms, AOnePixelRowTurnsIntoAColumn) {
    ImageBlock row = *ImageBlock::create(10, 1, 0xFF);
    row.set_pixel(9, 0, false);  // the right end black
    // The black pixel (9, 0) goes to row 10 - 1 - 9 = 0 at 90 degrees and to row 9 at 270.
    const auto ccw = imageops::rotate(row, 90), cw = imageops::rotate(row, 270);
    ASSERT_TRUE(ccw && cw);
    EXPECT_EQ(ccw->width(), 1);
    EXPECT_EQ(ccw->height(), 10);
    // Ten rows of one byte each, plus the four header bytes.
    EXPECT_EQ(ccw->bytes.size(), 10u + 4);
    EXPECT_FALSE(ccw->pixel(0, 0)) << "counterclockwise: the left end at the bottom, the right end on top";
    EXPECT_FALSE(cw->pixel(0, 9)) << "clockwise: the left end on top";
    for (int y = 1; y < 10; ++y) EXPECT_TRUE(ccw->pixel(0, y)) << y;
}

// --- Scale ---

TEST(ScaleArithmetic, SizesAreTruncatedExactProducts) {
    // 9 x 0.1 is cut from 0.9 to 0. 10 x 0.1 stays 1, because 0.1 is stored slightly above a tenth
    // and the exact product does not fall short.
    const struct {
        int n;
        double f;
        int want;
    } cases[] = {{10, 0.3, 2}, {10, 0.7, 6}, {10, 1.5, 15}, {10, 3.0, 30}, {10, 0.1, 1}, {9, 0.1, 0},
                 {7, 1.0, 7},  {3, 10.0, 30}, {100, 0.29, 28}};
    // 0.3 is stored as 0.29999999999999998890, 0.7 as 0.69999999999999995559 and 0.29 as
    // 0.28999999999999998002: each product falls just short of the integer it rounds to.
    for (const auto& c : cases) EXPECT_EQ(imageops::scaled_length(c.n, c.f), c.want) << c.n << " x " << c.f;
}

TEST(ScaleArithmetic, ColumnMaps) {
    // Chains the two functions for one factor: the length sets the number of entries, the inverse
    // of the factor sets the step.
    const auto map = [](int n, double f) {
        return imageops::sample_map(imageops::scaled_length(n, f), 1.0 / f, n);
    };
    using V = std::vector<uint16_t>;
    EXPECT_EQ(map(5, 2.0), (V{0, 0, 1, 1, 2, 2, 3, 3, 4, 4}));
    EXPECT_EQ(map(10, 0.5), (V{0, 2, 4, 6, 8}));
    // Accumulated thirds: 1/3 is stored below a third, so 6/3 and 9/3 ... fall short until
    // the rounding of the sums catches up.
    EXPECT_EQ(map(10, 3.0), (V{0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9}));
    EXPECT_EQ(map(10, 1.5), (V{0, 0, 1, 2, 2, 3, 3, 4, 5, 6, 6, 7, 8, 8, 9}));
    EXPECT_EQ(map(10, 0.3), (V{0, 3})) << "step 1 / 0.3 = 3.33...";
    // The guard: an accumulator that reaches the source's size samples its last column.
    EXPECT_EQ(imageops::sample_map(4, 1.0, 3), (V{0, 1, 2, 2}));
    // The sums are 0, just under 1 and just under 2. Truncation gives 0, 0, 1 where rounding would
    // give 0, 1, 2.
    EXPECT_EQ(imageops::sample_map(3, 0.9999999999999999, 3), (V{0, 0, 1}));
}

TEST(ScaleArithmetic, NearestNeighbourBlock) {
    const ImageBlock b = pattern_block(11, 6, 5);
    const auto big = imageops::scale(b, 22, 12, 2.0, 2.0);
    ASSERT_TRUE(big);
    // Steps of 0.5 are exact in binary, so destination x reads exactly column x / 2.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 22; ++x) ASSERT_EQ(big->pixel(x, y), b.pixel(x / 2, y / 2)) << x << "," << y;
    EXPECT_EQ(fill_bits(*big), 0);
    // 11 x 0.5 is cut to 5 columns, which read 0, 2, 4, 6 and 8; the source's last column is not
    // sampled.
    const auto small = imageops::scale(b, 5, 3, 0.5, 0.5);
    ASSERT_TRUE(small);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(small->pixel(x, y), b.pixel(2 * x, 2 * y));
    // 11 x 0.05 truncates to 0 columns, and no block is made for an empty side.
    EXPECT_FALSE(imageops::scale(b, 0, 3, 0.05, 0.5));
}

// --- Fatten, trace edges, smudge ---

bool black_near(const ImageBlock& b, int x, int y) {
    // The reference rule for the filters: the 3 x 3 neighbourhood, the pixel itself included, with
    // everything outside the block counted as white.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < b.width() && ny < b.height() && !b.pixel(nx, ny)) return true;
        }
    return false;
}

int count_black(const ImageBlock& b) {
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) n += !b.pixel(x, y);
    return n;
}

TEST(Filters, FattenAndTraceEdgesByTheNeighbourhoodRule) {
    // The counts are those of the grown shape, and of that shape less the original. A corner pixel
    // grows to 2 x 2, so 4 and 3; the 3 x 2 rectangle on the left border grows to 4 x 4, so 16 and
    // 16 - 6 = 10. The pixel in column 8 opens the second byte and must spread back into the
    // first. In the hole case only the two white pixels are left for the ring.
    const struct {
        const char* name;
        ImageBlock b;
        int fat_black, ring_black;
    } cases[] = {
        {"single pixel", from_art({".........", ".........", "....#....", ".........", "........."}), 9, 8},
        {"corner", from_art({"#........", ".........", "........."}), 4, 3},
        {"right edge across a byte", from_art({".........", "........#", "........."}), 6, 5},
        {"all white", from_art({"...........", "...........", "..........."}), 0, 0},
        {"all black", from_art({"###########", "###########"}), 22, 0},
        {"rectangle on the left border", from_art({"..........", "###.......", "###.......", ".........."}), 16, 10},
        {"filled rectangle", from_art({"..........", ".####.....", ".####.....", ".........."}), 24, 16},
        {"hole", from_art({"#####", "#.#.#", "#####"}), 15, 2},
        {"byte boundary", from_art({"................", ".......##.......", "................"}), 12, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageBlock fat = imageops::fatten(c.b), ring = imageops::trace_edges(c.b);
        for (int y = 0; y < c.b.height(); ++y)
            for (int x = 0; x < c.b.width(); ++x) {
                // near is also true for a black pixel itself, so the ring has to exclude those.
                const bool near = black_near(c.b, x, y), black = !c.b.pixel(x, y);
                ASSERT_EQ(!fat.pixel(x, y), near) << x << "," << y;
                ASSERT_EQ(!ring.pixel(x, y), near && !black) << x << "," << y;
            }
        EXPECT_EQ(count_black(fat), c.fat_black);
        EXPECT_EQ(count_black(ring), c.ring_black);
        // The fixtures start with these bits clear, so set bits here are the filter's own work.
        EXPECT_EQ(fill_bits(fat), c.b.width() % 8 ? 1 : 0);
        EXPECT_EQ(fill_bits(ring), c.b.width() % 8 ? 1 : 0);
        EXPECT_EQ(fat.bytes.size(), c.b.bytes.size());
    }
}

int g_draw = 0;
int zeros() { return 0; }  // both draws -1: every pixel moves up and left
int ones() { return 1; }   // both draws 0: every pixel stays
unsigned g_lcg = 1;
// smudge takes a plain function pointer, which can carry no state, so the generator and its
// counter are globals. The mask keeps results within 0 to 32767, never negative, so value % 2 is 0
// or 1.
int lcg() {
    ++g_draw;
    g_lcg = g_lcg * 1103515245u + 12345u;
    return static_cast<int>((g_lcg >> 16) & 0x7FFF);
}

TEST(Filters, SmudgeMovesContentUpAndLeftOnly) {
    const ImageBlock b = pattern_block(13, 7, 3);
    const int w = b.width(), h = b.height();

    // Zero offsets write each pixel back onto itself, so whole byte vectors can be compared,
    // header and fill bits included.
    EXPECT_EQ(imageops::smudge(b, ones).bytes, b.bytes);
    const ImageBlock shifted = imageops::smudge(b, zeros);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With both offsets at -1, (x + 1, y + 1) lands on (x, y). Nothing lands on the last
            // column or the bottom row, which keep their own pixels.
            const bool moved_in = x < w - 1 && y < h - 1;
            ASSERT_EQ(shifted.pixel(x, y), moved_in ? b.pixel(x + 1, y + 1) : b.pixel(x, y)) << x << "," << y;
        }

    for (unsigned seed : {1u, 2u, 99u}) {
        SCOPED_TRACE(seed);
        g_lcg = seed;
        // Reset for each seed, so the count belongs to a single call: 2 * 13 * 7 = 182.
        g_draw = 0;
        const ImageBlock r = imageops::smudge(b, lcg);
        EXPECT_EQ(g_draw, 2 * w * h) << "two draws for every pixel";
        // Nothing lies to the right of or below this corner, so only the pixel itself can land on
        // it.
        EXPECT_EQ(r.pixel(w - 1, h - 1), b.pixel(w - 1, h - 1));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Content moves by 0 or 1 up and left, so a value can come only from the same
                // place, the right, below, or diagonally below right.
                const bool v = r.pixel(x, y);
                const bool from_self_or_neighbour = v == b.pixel(x, y) || v == b.pixel(x + 1, y) ||
                                                    v == b.pixel(x, y + 1) || v == b.pixel(x + 1, y + 1);
                ASSERT_TRUE(from_self_or_neighbour) << x << "," << y;
            }
        EXPECT_EQ(fill_bits(r), 1);
    }
}

}  // namespace
