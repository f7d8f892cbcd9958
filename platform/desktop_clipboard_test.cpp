/*
 * Checks that pictures survive the clipboard's PNG and BMP forms and that the decoders turn away
 * what they cannot take. One test encodes a generated black-and-white pattern, decodes it and
 * compares each pixel with the rule that drew it. The others feed the decoders bytes built here,
 * through libpng for colour or a hand-written BMP header, and check the outcome and the grey
 * values. The tests share no state, so their order does not matter.
 */
#include "platform/desktop_clipboard.h"

#include <gtest/gtest.h>
#include <png.h>

#include "platform/bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// w x h, black where (x * 3 + y) % 5 == 0; the bits past the width black
// too, which no form may show.
platform::MonoPicture pattern(int w, int h) {
    // Starts all black, so the loop only sets white bits and the padding stays 0: at width 13 a
    // row takes 2 bytes and its last 3 bits are padding.
    platform::MonoPicture p{w, h, Bytes(static_cast<size_t>((w + 7) / 8 * h), 0x00)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x * 3 + y) % 5 != 0) p.rows[static_cast<size_t>(y * ((w + 7) / 8) + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return p;
}
// Repeats the rule in pattern and must change with it: (0,0) gives 0 and is black, (1,0) gives 3
// and is white, (1,2) gives 5 and is black.
uint8_t want_grey(int x, int y) { return (x * 3 + y) % 5 == 0 ? 0 : 255; }

TEST(DesktopForms, PngAndBmpCarryEveryPixelAtAnyWidth) {
    // Widths below, at and just past a byte boundary; 33 pixels take 5 bytes in MonoPicture but 8
    // in a BMP, whose rows are padded to 4.
    for (const auto& [w, h] : {std::pair{1, 1}, {7, 3}, {8, 2}, {13, 9}, {33, 17}}) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        const platform::MonoPicture p = pattern(w, h);
        for (const bool png : {true, false}) {
            const Bytes bytes = png ? platform::encode_png(p) : platform::encode_bmp(p);
            // The limits equal the picture's size, so a decoder must accept an exact fit.
            const platform::DesktopPicture d =
                png ? platform::decode_png(bytes, w, h) : platform::decode_bmp(bytes, w, h);
            ASSERT_EQ(d.outcome, platform::DesktopOutcome::Picture) << (png ? "png" : "bmp");
            ASSERT_EQ(d.picture.width, w);
            ASSERT_EQ(d.picture.height, h);
            EXPECT_TRUE(d.picture.two_colour());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(d.picture.grey[static_cast<size_t>(y * w + x)], want_grey(x, y)) << x << "," << y;
        }
    }
    EXPECT_TRUE(platform::encode_png({0, 0, {}}).empty());
    // 8 x 2 needs two row bytes and gets one.
    EXPECT_TRUE(platform::encode_bmp({8, 2, Bytes(1)}).empty());
}

TEST(DesktopForms, AColourPngBecomesGreyOverWhite) {
    // Red, green, blue (ppmtopgm makes them 77, 149, 29), and black at half
    // transparency, seen over white paper.
    const uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 128};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    // Holds the buffer's capacity going in and the bytes written coming out, hence the resize
    // after the call.
    png_alloc_size_t size = 1024;
    Bytes png(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgba, 0, nullptr));
    png.resize(size);
    const platform::DesktopPicture d = platform::decode_png(png, 4, 1);
    ASSERT_EQ(d.outcome, platform::DesktopOutcome::Picture);
    // Half-transparent black leaves 255 - 128 = 127 of the white paper.
    EXPECT_EQ(d.picture.grey, (Bytes{77, 149, 29, 127}));
    EXPECT_FALSE(d.picture.two_colour());
    EXPECT_EQ(platform::decode_png(png, 3, 1).outcome, platform::DesktopOutcome::TooLarge);
}

// A BMP header for w x h at `bits`, with `colours` palette entries and
// `data` bytes of pixels after it.
Bytes bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t colours, size_t data) {
    Bytes b;
    le::Writer out(b);
    out.tag("BM");
    out.u32(0);
    out.u32(0);
    // Pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per colour:
    // at 62 with two colours.
    out.u32(54 + 4 * colours);
    out.u32(40);
    out.u32(static_cast<uint32_t>(w));
    // A negative height wraps to its two's complement form, which BMP reads as rows stored top
    // down.
    out.u32(static_cast<uint32_t>(h));
    out.u16(1);
    out.u16(bits);
    out.u32(compression);
    for (int i = 0; i < 3; ++i) out.u32(0);
    out.u32(colours);
    out.u32(0);
    for (uint32_t i = 0; i < colours; ++i) out.u32(i == 0 ? 0x000000FF : 0x00FFFFFF);  // blue, then white
    // Zero pixels pick palette entry 0, blue, whose grey is 29; in true colour they are black.
    b.resize(b.size() + data, 0x00);
    return b;
}

TEST(DesktopForms, BmpReadsPaletteAndTrueColourAndRefusesWhatItCannot) {
    using O = platform::DesktopOutcome;
    const struct {
        const char* what;
        Bytes bytes;
        O outcome;
        uint8_t first_grey;
    } cases[] = {
        {"8-bit palette", bmp(3, 2, 8, 0, 2, 8), O::Picture, 29},
        {"4-bit palette", bmp(3, 2, 4, 0, 2, 8), O::Picture, 29},
        {"24-bit", bmp(2, -2, 24, 0, 0, 16), O::Picture, 0},
        {"32-bit bit fields", bmp(2, 2, 32, 3, 0, 16), O::Picture, 0},
        {"an index past the palette is black", [] {
             Bytes b = bmp(1, 1, 8, 0, 2, 4);
             // Byte 62 is the only pixel; index 7 lies past the two entries and must give 0, not
             // blue's 29.
             b[54 + 8] = 7;
             return b;
         }(), O::Picture, 0},
        {"rows cut short", bmp(3, 2, 8, 0, 2, 7), O::Unreadable, 0},
        {"run-length compressed", bmp(3, 2, 8, 1, 2, 8), O::Unreadable, 0},
        {"16-bit", bmp(3, 2, 16, 0, 0, 16), O::Unreadable, 0},
        {"no width", bmp(0, 2, 24, 0, 0, 16), O::Unreadable, 0},
        {"negative width", bmp(-3, 2, 24, 0, 0, 16), O::Unreadable, 0},
        {"larger than asked", bmp(100000, 100000, 1, 0, 2, 0), O::TooLarge, 0},
        {"palette cut short", [] {
             // At 8 bits a colour count of 0 means 256 entries, yet the bytes end with the header.
             Bytes b = bmp(1, 1, 8, 0, 0, 0);
             return b;
         }(), O::Unreadable, 0},
        {"not a BMP", Bytes{'P', '4'}, O::Unreadable, 0},
        {"nothing", Bytes{}, O::Unreadable, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::DesktopPicture d = platform::decode_bmp(c.bytes, 640, 480);
        EXPECT_EQ(d.outcome, c.outcome);
        if (c.outcome == O::Picture) {
            // Stops before grey[0] is read from an empty vector.
            ASSERT_FALSE(d.picture.grey.empty());
            EXPECT_EQ(d.picture.grey[0], c.first_grey);
            EXPECT_EQ(d.picture.grey.size(), static_cast<size_t>(d.picture.width * d.picture.height));
        }
    }
    const Bytes garbage(100, 0x89);
    EXPECT_EQ(platform::decode_png(garbage, 640, 480).outcome, O::Unreadable);
    EXPECT_EQ(platform::decode_png({}, 640, 480).outcome, O::Unreadable);
}

}  // namespace
