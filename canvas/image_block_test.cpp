/*
 * Checks the block routines against slow pixel-by-pixel models and against byte values worked out
 * by hand. The drawing tests fill a display and a block with repeatable noise, compute the
 * expected screen with a reference function, run the byte routine and compare the two displays.
 * Widths and positions are chosen to reach the eight bit offsets and the screen edges. Other tests
 * look at size limits, refusals that must leave the destination alone, short data, and the rows
 * and columns that a saved area keeps.
 */
#include "canvas/image_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using canvas::ImageBlock;
using canvas::kAreaTooLarge;
using canvas::MaskMode;
using canvas::RasterOp;
using canvas::Rect;
using platform::Display;
using platform::DisplayKind;

using Bytes = std::vector<uint8_t>;

// Small deterministic generator so every run sees the same "random" bits.
struct Noise {
    // Must not start at 0: the shifts and xors would keep it 0 and the noise would be nothing but
    // zero bytes.
    uint32_t state;
    uint8_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<uint8_t>(state >> 24);
    }
};

Display noisy_display(uint32_t seed, DisplayKind kind = DisplayKind::Vga) {
    Display d;
    // Comes before the fill, because the loop covers whatever memory reset has set up.
    d.reset(kind);
    Noise n{seed};
    for (uint8_t& b : d.mem) b = n.next();
    return d;
}

ImageBlock noisy_block(int w, int h, uint32_t seed) {
    auto b = ImageBlock::create(w, h);
    // A non-fatal check, since the fatal ASSERT macros need a function returning void. The loop
    // below dereferences the block regardless, so callers must pass a size that create accepts.
    EXPECT_TRUE(b.has_value());
    Noise n{seed};
    // The spare bits past the width get noise as well, so a routine that lets them reach the
    // screen is caught.
    for (uint8_t& v : b->data()) v = n.next();
    return *b;
}

ImageBlock filled_block(int w, int h, uint8_t fill) { return *ImageBlock::create(w, h, fill); }

// First pixel where two displays differ, for a readable failure.
std::string first_difference(const Display& got, const Display& want) {
    // Compares the whole memory first, which is quick and also covers bytes that belong to no
    // pixel. The search for a pixel runs only after a mismatch, and a difference outside the
    // pixels ends in the general message below.
    if (got.mem == want.mem) return "";
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            if (got.pixel(x, y) != want.pixel(x, y)) {
                std::ostringstream s;
                s << "pixel (" << x << ", " << y << ") is " << (got.pixel(x, y) ? "white" : "black");
                return s.str();
            }
    return "bytes differ";
}

// What a marked screen pixel becomes under each raster operation.
bool apply_op(RasterOp op, bool screen, bool block) {
    // Written with booleans instead of byte masks, so that it does not share a mistake with the
    // byte version it checks.
    switch (op) {
        case RasterOp::Copy: return block;
        case RasterOp::Xor: return screen != block;
        case RasterOp::Or: return screen || block;
        case RasterOp::And: return screen && block;
        case RasterOp::Not: return !block;
    }
    return screen;
}

// Pixel-by-pixel put, the reference the byte routine must match.
Display reference_put(Display d, int x, int y, const ImageBlock& b, RasterOp op) {
    // Works on its own copy of the display, so the caller can compute the expected result first
    // and then draw on the original. Block pixels off the screen go through Display's pixel and
    // set_pixel too, and the edge cases rely on those ignoring them.
    for (int j = 0; j < b.height(); ++j)
        for (int i = 0; i < b.width(); ++i)
            d.set_pixel(x + i, y + j, apply_op(op, d.pixel(x + i, y + j), b.pixel(i, j)));
    return d;
}

Display reference_masked_put(Display d, int x, int y, const ImageBlock& b, MaskMode mode,
                             const ImageBlock& mask) {
    for (int j = 0; j < b.height(); ++j)
        for (int i = 0; i < b.width(); ++i) {
            // ImageBlock::pixel answers false outside the mask, which would count as "draw" here,
            // while masked_put keeps such pixels. This model therefore fits only masks that cover
            // the whole block.
            if (mask.pixel(i, j)) continue;
            const bool scr = d.pixel(x + i, y + j);
            d.set_pixel(x + i, y + j, mode == MaskMode::Copy ? b.pixel(i, j) : scr && b.pixel(i, j));
        }
    return d;
}

constexpr RasterOp kAllOps[] = {RasterOp::Copy, RasterOp::Xor, RasterOp::Or, RasterOp::And,
                                RasterOp::Not};
// Widths 1 and 5 are less than a byte, 8, 16 and 64 fill whole bytes, and 13 and 23 leave spare
// bits in the last byte of a row.
constexpr int kWidths[] = {1, 5, 8, 13, 16, 23, 64};

struct Spot {
    int x, y;
};

// Every bit offset in the middle of the screen, then places where the block
// hangs over an edge (those pixels must be dropped, nothing may wrap).
std::vector<Spot> spots() {
    std::vector<Spot> v;
    // 40 is a multiple of 8, so s is the bit offset itself. The changing row also varies the
    // vertical position.
    for (int s = 0; s < 8; ++s) v.push_back({40 + s, 7 + s});
    // Pixels 635 to 639 are the last five of a row, so widths 1 and 5 still fit here and the wider
    // blocks hang over.
    v.push_back({635, 10});   // past the right edge of the row
    v.push_back({-5, 20});    // left of the screen
    // A block of three rows ends on row 479, the last one; the four-row rectangles of the capture
    // test reach row 480.
    v.push_back({100, 477});  // past the bottom
    // Here x >> 3 is -2 and the bit offset is 3. Blocks up to 13 pixels wide stay wholly off the
    // screen, and a width of 23 shows its last 10 pixels. Of three rows, just the last is visible.
    v.push_back({-13, -2});   // above and left
    return v;
}

// ---- Sizes ------------------------------------------------------------------

struct SizeCase {
    Rect r;
    uint16_t want;
};

TEST(BlockSize, FollowsStrideTimesRowsPlusHeader) {
    // Corners are given as x1, y1, x2, y2 and are inclusive, so the first case is a single pixel:
    // one data byte plus the 4-byte header.
    const SizeCase cases[] = {
        {{0, 0, 0, 0}, 5},
        {{0, 0, 7, 0}, 5},
        {{0, 0, 8, 0}, 6},
        {{3, 5, 10, 9}, 9},        // 8 pixels across a byte boundary: still one byte a row
        {{3, 5, 11, 9}, 14},       // 9 pixels: two
        {{0, 0, 639, 479}, 38404}, // a whole VGA screen
        {{0, 0, 79, 6552}, 65534}, // 10 x 6553 + 4: exactly the largest block
        {{0, 0, 151, 3448}, kAreaTooLarge},  // 19 x 3449 + 4 = 65535
        {{0, 0, 79, 6553}, kAreaTooLarge},   // 65544
        {{0, 0, 639, 819}, kAreaTooLarge},   // 65604, which would wrap to 68 in 16 bits
        {{0, 0, 65536, 0}, kAreaTooLarge},   // small, but too wide for a header
        {{5, 0, 4, 0}, kAreaTooLarge},       // empty
        {{0, 5, 0, 4}, kAreaTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.r.x1 << "," << c.r.y1 << ")-(" << c.r.x2
                                          << "," << c.r.y2 << ")");
        EXPECT_EQ(canvas::block_size(c.r), c.want);
    }
}

struct AreaCase {
    Rect r;
    int bytes_per_row;
    size_t size;
};

TEST(AreaSize, RoundsColumnsOutToBytesAndCountsInclusiveRows) {
    const AreaCase cases[] = {
        {{13, 5, 30, 9}, 3, 3 * 5 + 4},    // columns 8 .. 32
        {{16, 0, 23, 0}, 1, 1 + 4},        // exactly one byte
        {{16, 0, 25, 0}, 2, 2 + 4},
        {{16, 0, 24, 0}, 1, 1 + 4},        // x2 on a multiple of 8 rounds to itself,
        {{13, 5, 32, 9}, 3, 3 * 5 + 4},    // so the byte holding x2 is not counted
        {{0, 0, 639, 479}, 80, 80 * 480 + 4},
        {{8, 0, 8, 3}, 0, 4},              // rounds to no byte at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.r.x1 << "," << c.r.y1 << ")-(" << c.r.x2
                                          << "," << c.r.y2 << ")");
        EXPECT_EQ(canvas::area_bytes_per_row(c.r), c.bytes_per_row);
        // The size counts the row y2 although save_area does not store it, so these values are
        // what to allocate and not what gets used.
        EXPECT_EQ(canvas::area_size(c.r), c.size);
    }
}

// ---- The block itself -----------------------------------------------------------

TEST(ImageBlock, CreateWritesLittleEndianHeaderAndRows) {
    const auto b = ImageBlock::create(17, 3, 0xFF);
    ASSERT_TRUE(b);
    // 17 pixels need a stride of 3, so three rows make 9 data bytes; the header stores 16 and 2,
    // low byte first.
    EXPECT_EQ(b->bytes, (Bytes{16, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(b->width(), 17);
    EXPECT_EQ(b->height(), 3);
    EXPECT_EQ(b->stride(), 3);

    const auto wide = ImageBlock::create(300, 2);
    ASSERT_TRUE(wide);
    // 300 - 1 = 299 = 0x012B is the first value here that needs the high byte, so swapped bytes
    // would show.
    EXPECT_EQ(Bytes(wide->bytes.begin(), wide->bytes.begin() + 4), (Bytes{0x2B, 0x01, 0x01, 0x00}));
    EXPECT_EQ(wide->bytes.size(), 4u + 38 * 2);

    const auto largest = ImageBlock::create(80, 6553);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->bytes.size(), canvas::kMaxBlockBytes);
}

TEST(ImageBlock, CreateRefusesImpossibleSizes) {
    EXPECT_FALSE(ImageBlock::create(0, 1));
    EXPECT_FALSE(ImageBlock::create(1, 0));
    // The data would take just 8193 + 4 bytes, so this refusal comes from the side limit and not
    // from the block size.
    EXPECT_FALSE(ImageBlock::create(65537, 1));
    EXPECT_FALSE(ImageBlock::create(80, 6554));  // 65544 bytes
}

struct RawCase {
    const char* what;
    Bytes raw;
    bool accepted;
};

TEST(ImageBlock, FromBytesNeedsHeaderAndAllRows) {
    // The header 6, 0, 1, 0 means 7 x 2 with a stride of 1, so 6 bytes are needed. In the last
    // case the stride is 8192; a 16-bit sum would wrap the width to 0 and accept the block.
    const RawCase cases[] = {
        {"empty", {}, false},
        {"half a header", {0, 0, 0}, false},
        {"7 x 2 with one row", {6, 0, 1, 0, 0xAA}, false},
        {"7 x 2 complete", {6, 0, 1, 0, 0xAA, 0x55}, true},
        {"7 x 2 with a spare byte", {6, 0, 1, 0, 0xAA, 0x55, 0x99}, true},
        {"65536 wide, nearly no data", {0xFF, 0xFF, 0, 0, 1, 2, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto b = ImageBlock::from_bytes(c.raw);
        ASSERT_EQ(b.has_value(), c.accepted);
        if (b) {
            EXPECT_EQ(b->bytes, c.raw);  // kept byte for byte
        }
    }
    const auto b = ImageBlock::from_bytes(Bytes{6, 0, 1, 0, 0xAA, 0x55, 0x99});
    ASSERT_TRUE(b);
    // The spare byte is kept in `bytes`, but neither row() nor data() hands it out.
    EXPECT_EQ(b->row(1).size(), 1u);
    EXPECT_EQ(b->row(1)[0], 0x55);
    EXPECT_TRUE(b->row(2).empty());
    EXPECT_EQ(b->data().size(), 2u);
}

TEST(ImageBlock, PixelsAreMostSignificantBitFirst) {
    auto b = filled_block(10, 2, 0xFF);
    b.set_pixel(9, 1, false);
    b.set_pixel(0, 0, false);
    // Pixel 0 is mask 0x80 of byte 0, leaving 0x7F; pixel 9 is mask 0x40 of byte 1, leaving 0xBF.
    EXPECT_EQ(b.row(0)[0], 0x7F);
    EXPECT_EQ(b.row(1)[1], 0xBF);
    EXPECT_FALSE(b.pixel(9, 1));
    EXPECT_TRUE(b.pixel(8, 1));
    // The bit for pixel 10 is set in memory, as 0xBF shows, so the answer comes from the width
    // check and not from the data.
    EXPECT_FALSE(b.pixel(10, 1));  // beyond the width
}

TEST(ImageBlock, TruncatedBytesGiveNoRowsInsteadOfOverruns) {
    auto b = noisy_block(16, 4, 7);
    // Row 2 would take bytes 8 and 9, but the vector now ends after byte 8. row() refuses the half
    // row, while data() still includes its one byte.
    b.bytes.resize(4 + 2 * 2 + 1);  // two whole rows and a half
    EXPECT_FALSE(b.row(1).empty());
    EXPECT_TRUE(b.row(2).empty());
    EXPECT_EQ(b.data().size(), 5u);
    Display d = noisy_display(1);
    Display want = d;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 16; ++i) want.set_pixel(40 + i, 3 + j, b.pixel(i, j));
    canvas::put(d, 40, 3, b, RasterOp::Copy);  // the rows that are there, and no more
    EXPECT_EQ(first_difference(d, want), "");
    // Copied before the inversion, because each data byte is compared with its old value
    // afterwards.
    const Bytes kept = b.bytes;
    canvas::invert_block(b);  // the five data bytes present, nothing past them
    ASSERT_EQ(b.bytes.size(), kept.size());
    for (size_t i = 4; i < kept.size(); ++i) EXPECT_EQ(b.bytes[i], static_cast<uint8_t>(~kept[i]));
    // A block without even a header has width and height 0, and put has to return before it uses
    // them.
    ImageBlock none;
    canvas::put(d, 0, 0, none, RasterOp::Copy);
    EXPECT_EQ(none.width(), 0);
    EXPECT_TRUE(none.data().empty());
}

// ---- Put ----------------------------------------------------------------------

TEST(Put, EveryOpAtEveryOffsetMatchesThePixelRule) {
    uint32_t seed = 1;
    for (int w : kWidths) {
        for (const Spot& at : spots()) {
            for (RasterOp op : kAllOps) {
                SCOPED_TRACE(::testing::Message() << "width " << w << " at (" << at.x << ", "
                                                  << at.y << ") op " << static_cast<int>(op));
                // Display and block get new seeds in each round, so a result left over from one
                // round cannot pass in the next.
                Display d = noisy_display(++seed);
                const ImageBlock b = noisy_block(w, 3, ++seed);
                // Has to be computed before put runs, since put changes d in place.
                const Display want = reference_put(d, at.x, at.y, b, op);
                canvas::put(d, at.x, at.y, b, op);
                ASSERT_EQ(first_difference(d, want), "");
            }
        }
    }
}

TEST(Put, TouchesStrideBytesWhenAlignedAndOneMoreOtherwise) {
    for (int w : {8, 16, 24}) {
        for (int s = 0; s < 8; ++s) {
            SCOPED_TRACE(::testing::Message() << "width " << w << " offset " << s);
            const Display before = noisy_display(static_cast<uint32_t>(w * 8 + s));
            Display d = before;
            // All-white xor flips every pixel of the block and no other.
            const ImageBlock b = filled_block(w, 2, 0xFF);
            const int x = 160 + s;
            canvas::put(d, x, 30, b, RasterOp::Xor);
            const int stride = w / 8;
            for (int y = 30; y < 32; ++y) {
                int changed = 0;
                for (int i = 0; i < d.bytes_per_row; ++i) {
                    if (d.row(y)[i] == before.row(y)[i]) continue;
                    ++changed;
                    EXPECT_GE(i, x / 8);
                    EXPECT_LE(i, x / 8 + stride);
                }
                // At offset 3 a width of 8 puts 5 pixels in the first byte and 3 in the next, so
                // two bytes change. At offset 0 the extra byte must stay as it was.
                EXPECT_EQ(changed, s == 0 ? stride : stride + 1);
            }
            EXPECT_EQ(first_difference(d, reference_put(before, x, 30, b, RasterOp::Xor)), "");
        }
    }
}

TEST(Put, XorTwiceRestoresTheScreen) {
    for (int w : kWidths) {
        for (int s = 0; s < 8; ++s) {
            SCOPED_TRACE(::testing::Message() << "width " << w << " offset " << s);
            const Display before = noisy_display(static_cast<uint32_t>(100 + w + s));
            Display d = before;
            const ImageBlock b = noisy_block(w, 9, static_cast<uint32_t>(w + s));
            canvas::put(d, 200 + s, 50, b, RasterOp::Xor);
            canvas::put(d, 200 + s, 50, b, RasterOp::Xor);
            // Compares the full memory, so a stray change in a neighbouring pixel or row fails as
            // well.
            EXPECT_EQ(d.mem, before.mem);
        }
    }
}

// ---- Capture --------------------------------------------------------------------

TEST(Capture, ReadsTheScreenAtEveryOffsetAndPutCopyRestoresIt) {
    for (int w : kWidths) {
        for (const Spot& at : spots()) {
            SCOPED_TRACE(::testing::Message() << "width " << w << " at (" << at.x << ", "
                                              << at.y << ")");
            const Display before = noisy_display(static_cast<uint32_t>(w * 31 + at.x + 1000));
            // Corners are inclusive, so y + 3 gives four rows and x + w - 1 gives w columns.
            const Rect r{at.x, at.y, at.x + w - 1, at.y + 3};
            const auto b = canvas::capture(before, r);
            ASSERT_TRUE(b);
            EXPECT_EQ(b->width(), w);
            EXPECT_EQ(b->height(), 4);
            EXPECT_EQ(b->bytes.size(), canvas::block_size(r));
            // Every bit of a row, including those past the width in the last
            // byte, is the screen pixel at that place (black off the screen).
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 8 * b->stride(); ++i) {
                    // Runs over the full stride and reads the row byte directly, because pixel()
                    // would answer false for the bits past the width.
                    const bool bit = (b->row(j)[static_cast<size_t>(i / 8)] & (0x80 >> (i % 8))) != 0;
                    ASSERT_EQ(bit, before.pixel(at.x + i, at.y + j)) << "block pixel " << i << "," << j;
                }
            Display d = before;
            canvas::put(d, at.x, at.y, *b, RasterOp::Copy);
            // Pixels off the screen were captured as black, and put drops them again, so even the
            // overhanging spots give back identical memory.
            EXPECT_EQ(d.mem, before.mem);
        }
    }
}

TEST(Capture, RefusesOversizedRectanglesAndSmallDestinations) {
    const Display d = noisy_display(3);
    EXPECT_FALSE(canvas::capture(d, Rect{0, 0, 639, 819}));
    EXPECT_FALSE(canvas::capture(d, Rect{10, 0, 9, 0}));

    // 16 x 3 needs 4 + 6 = 10 bytes and this has 9. The fill of 0x11 covers the header too, so a
    // header written before the size check would be noticed.
    ImageBlock small{Bytes(4 + 2 * 3 - 1, 0x11)};  // one byte short of 16 x 3
    EXPECT_FALSE(canvas::capture(d, Rect{0, 0, 15, 2}, small));
    EXPECT_EQ(small.bytes, Bytes(4 + 2 * 3 - 1, 0x11));

    ImageBlock exact{Bytes(4 + 2 * 3, 0x11)};
    EXPECT_TRUE(canvas::capture(d, Rect{0, 0, 15, 2}, exact));
    EXPECT_EQ(exact.width(), 16);
    // The last byte of the last row shows that the final byte of an exactly sized destination is
    // filled.
    EXPECT_EQ(exact.row(2)[1], d.row(2)[1]);
}

// ---- Masked put -------------------------------------------------------------------

TEST(MaskedPut, ZeroMaskIsPlainPutAndFullMaskChangesNothing) {
    for (int w : kWidths) {
        for (int s = 0; s < 8; ++s) {
            SCOPED_TRACE(::testing::Message() << "width " << w << " offset " << s);
            const Display before = noisy_display(static_cast<uint32_t>(500 + w * 8 + s));
            const ImageBlock b = noisy_block(w, 5, static_cast<uint32_t>(w * 8 + s));
            const ImageBlock zero = filled_block(w, 5, 0x00);
            const ImageBlock ones = filled_block(w, 5, 0xFF);
            const int x = 320 + s;

            // Pairs each mask mode with the raster operation it must equal when the mask is 0
            // throughout.
            for (auto [mode, op] : {std::pair{MaskMode::Copy, RasterOp::Copy},
                                    std::pair{MaskMode::And, RasterOp::And}}) {
                Display masked = before;
                Display plain = before;
                canvas::masked_put(masked, x, 60, b, mode, zero);
                canvas::put(plain, x, 60, b, op);
                EXPECT_EQ(masked.mem, plain.mem);

                Display untouched = before;
                canvas::masked_put(untouched, x, 60, b, mode, ones);
                // With the mask all ones, neither mode may write a pixel, whatever the block
                // holds.
                EXPECT_EQ(untouched.mem, before.mem);
            }
        }
    }
}

TEST(MaskedPut, EveryPixelFollowsItsMaskBitIncludingTheExtraByte) {
    uint32_t seed = 77;
    for (int w : kWidths) {
        for (const Spot& at : spots()) {
            for (MaskMode mode : {MaskMode::Copy, MaskMode::And}) {
                SCOPED_TRACE(::testing::Message() << "width " << w << " at (" << at.x << ", "
                                                  << at.y << ") mode "
                                                  << (mode == MaskMode::Copy ? "copy" : "and"));
                Display d = noisy_display(++seed);
                const ImageBlock b = noisy_block(w, 3, ++seed);
                // The mask has noise of its own, so a mask shifted differently from the block
                // would pick the wrong pixels. At width 8 and offset 3 the last three pixels, and
                // their mask bits, fall in the extra byte.
                const ImageBlock mask = noisy_block(w, 3, ++seed);
                const Display want = reference_masked_put(d, at.x, at.y, b, mode, mask);
                canvas::masked_put(d, at.x, at.y, b, mode, mask);
                ASSERT_EQ(first_difference(d, want), "");
            }
        }
    }
}

TEST(MaskedPut, ReadsTheMaskWithItsOwnStride) {
    Display d = noisy_display(9);
    const ImageBlock b = noisy_block(13, 4, 10);     // stride 2
    const ImageBlock mask = noisy_block(40, 4, 11);  // stride 5
    // 91 is 3 past a multiple of 8, so both rows are shifted. With the block's stride of 2, mask
    // row 1 would be read from data byte 2 and not from byte 5.
    const Display want = reference_masked_put(d, 91, 12, b, MaskMode::Copy, mask);
    canvas::masked_put(d, 91, 12, b, MaskMode::Copy, mask);
    EXPECT_EQ(first_difference(d, want), "");
}

// ---- Block bit routines ---------------------------------------------------------------

TEST(BlockBits, InvertAndWhitenTouchOnlyTheRows) {
    Bytes buf{0x00, 0x0F, 0xFF};
    canvas::invert_bytes(buf);
    EXPECT_EQ(buf, (Bytes{0xFF, 0xF0, 0x00}));

    auto b = *ImageBlock::from_bytes(Bytes{6, 0, 1, 0, 0x12, 0x34, 0x56});
    canvas::invert_block(b);
    // 0x56 lies after the two rows that the header describes and has to stay, as do the four
    // header bytes.
    EXPECT_EQ(b.bytes, (Bytes{6, 0, 1, 0, 0xED, 0xCB, 0x56}));
    canvas::whiten_block(b);
    EXPECT_EQ(b.bytes, (Bytes{6, 0, 1, 0, 0xFF, 0xFF, 0x56}));
}

TEST(BlockBits, OrBlockPairsRowsByEachBlocksOwnStride) {
    // dest 8 x 2 (stride 1); source 20 x 3 (stride 3).
    auto dest = *ImageBlock::from_bytes(Bytes{7, 0, 1, 0, 0x01, 0x10});
    const auto src =
        *ImageBlock::from_bytes(Bytes{19, 0, 2, 0, 0x80, 0xAA, 0xAA, 0x02, 0xAA, 0xAA, 0x55, 0x55, 0x55});
    canvas::or_block(dest, src);
    // Source row 1 begins at its fourth data byte, so the sums are 0x01 | 0x80 = 0x81 and 0x10 |
    // 0x02 = 0x12. Pairing by position alone would have taken 0xAA for the second.
    EXPECT_EQ(dest.bytes, (Bytes{7, 0, 1, 0, 0x81, 0x12}));

    // A smaller source adds nothing where it has no bytes.
    auto wide = *ImageBlock::from_bytes(Bytes{15, 0, 1, 0, 0x00, 0x00, 0x00, 0x00});
    const auto one = *ImageBlock::from_bytes(Bytes{7, 0, 0, 0, 0xC3});
    canvas::or_block(wide, one);
    EXPECT_EQ(wide.bytes, (Bytes{15, 0, 1, 0, 0xC3, 0x00, 0x00, 0x00}));
}

TEST(BlockBits, OrInvertedAddsTheMasksZeroBits) {
    auto dest = *ImageBlock::from_bytes(Bytes{7, 0, 1, 0, 0x00, 0x80});
    const auto mask =
        *ImageBlock::from_bytes(Bytes{15, 0, 1, 0, 0xF0, 0x00, 0xFF, 0x00});  // stride 2
    canvas::or_inverted(dest, mask);
    // Row 0 adds ~0xF0 = 0x0F. Row 1 of the mask starts with 0xFF and adds nothing; reading it
    // with dest's stride of 1 would find 0x00 and turn the row to 0xFF.
    EXPECT_EQ(dest.bytes, (Bytes{7, 0, 1, 0, 0x0F, 0x80}));
}

// ---- Save and restore area ------------------------------------------------------------

TEST(SaveArea, KeepsByteColumnsAndRowsY1ToY2MinusOne) {
    const Display d = noisy_display(21);
    const Rect r{13, 5, 30, 9};  // byte columns 1 .. 3, rows 5 .. 8
    const auto b = canvas::save_area(d, r);
    ASSERT_TRUE(b);
    // 3 x 5 + 4 = 19 bytes, although the header describes four rows; the height checked below is
    // 4.
    EXPECT_EQ(b->bytes.size(), canvas::area_size(r));  // allocated for 5 rows
    EXPECT_EQ(b->width(), 24);
    EXPECT_EQ(b->height(), 4);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(b->row(j)[static_cast<size_t>(i)], d.row(5 + j)[1 + i]);
}

TEST(SaveArea, RestoreAreaPutsBackExactlyWhatWasSaved) {
    const Display original = noisy_display(22);
    const Rect r{13, 5, 30, 9};
    const auto saved = canvas::save_area(original, r);
    ASSERT_TRUE(saved);

    // The other seed makes bytes that were put back easy to tell from bytes that were not touched.
    Display d = noisy_display(23);  // something drawn over it
    const Display scribbled = d;
    canvas::restore_area(d, r.x1, r.y1, *saved);
    for (int y = 0; y < d.height; ++y)
        for (int i = 0; i < d.bytes_per_row; ++i) {
            // Pixels 8 to 31 are covered here although the rectangle was 13 to 30, because save
            // and restore work in whole bytes.
            const bool in_area = y >= 5 && y <= 8 && i >= 1 && i <= 3;
            ASSERT_EQ(d.row(y)[i], in_area ? original.row(y)[i] : scribbled.row(y)[i])
                << "row " << y << " byte " << i;
        }

    // Elsewhere: the rows land from byte x / 8 of row y on.
    canvas::restore_area(d, 7, 100, *saved);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(d.row(100 + j)[i], original.row(5 + j)[1 + i]);
}

TEST(SaveArea, RefusesWhatItCannotHold) {
    const Display d = noisy_display(24);
    // area_size still gives 13 x 1 + 4 = 17 here, so the allocation goes through and the refusal
    // comes from the row count of 0.
    EXPECT_FALSE(canvas::save_area(d, Rect{0, 7, 100, 7}));  // no row between y1 and y2 - 1
    EXPECT_FALSE(canvas::save_area(d, Rect{8, 0, 8, 9}));    // no byte column
    ImageBlock small{Bytes(4 + 3 * 4 - 1, 0)};
    EXPECT_FALSE(canvas::save_area(d, Rect{13, 5, 30, 9}, small));
    // 16 bytes are enough for the three columns and four rows, even though area_size would ask for
    // 19.
    ImageBlock exact{Bytes(4 + 3 * 4, 0)};
    EXPECT_TRUE(canvas::save_area(d, Rect{13, 5, 30, 9}, exact));
}

TEST(SaveArea, EdgesOfTheScreenReadBlackAndRestoreDropsTheOverhang) {
    const Display original = noisy_display(25);
    // Bytes run from 620 >> 3 = 77 to 81 and rows from 476 to 483, so two columns and four rows
    // lie outside the display.
    const auto saved = canvas::save_area(original, Rect{620, 476, 650, 484});
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->stride(), 5);  // bytes 77 .. 81
    EXPECT_EQ(saved->row(0)[2], original.row(476)[79]);
    EXPECT_EQ(saved->row(0)[3], 0);  // past the row
    EXPECT_TRUE(saved->row(7).size() == 5 && saved->row(7)[0] == 0);  // past the bottom

    Display d = noisy_display(26);
    const Display before = d;
    canvas::restore_area(d, 620, 476, *saved);
    EXPECT_EQ(d.row(476)[79], original.row(476)[79]);
    // In flat memory, bytes 80 and 81 of row 476 are bytes 0 and 1 of row 477, so an unchecked
    // copy would show up here.
    EXPECT_EQ(d.row(477)[0], before.row(477)[0]);  // no spill into the next row
}

}  // namespace
