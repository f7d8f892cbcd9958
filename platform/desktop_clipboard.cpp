/*
 * Turns the program's one-bit pictures into PNG and BMP bytes, turns PNG and BMP bytes from
 * elsewhere into grey pictures, and keeps a clipboard in memory. The encoders take a MonoPicture,
 * whose set bits are white, and answer an empty vector when they cannot make a file. The decoders
 * give one grey byte a pixel, top row first, and an outcome that tells a picture over the limits
 * from bytes that cannot be read. Both decoders compare the stated size with the limits before
 * they allocate the pixels.
 */
#include "platform/desktop_clipboard.h"

#include <png.h>

#include <algorithm>

#include "drivers/sdk/inkm_driver.h"
#include "platform/bytes.h"

namespace platform {

namespace {

// Bytes in one packed row, rounded up: a width of 9 takes 2.
size_t stride(int width) { return static_cast<size_t>(width + 7) / 8; }

// Both encoders check this first, because white_at and the row spans index rows without bounds
// checks of their own.
bool well_formed(const MonoPicture& p) {
    return p.width > 0 && p.height > 0 && p.rows.size() == stride(p.width) * static_cast<size_t>(p.height);
}

// The leftmost pixel is the highest bit of its byte: x = 10 is read from byte 1 with a shift of 5.
bool white_at(const MonoPicture& p, int x, int y) {
    return (p.rows[static_cast<size_t>(y) * stride(p.width) + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
}

// A colour seen over white paper, as grey.
uint8_t grey_over_white(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha) {
    // Expects colour that is not premultiplied by alpha. Adding 127 rounds the division to the
    // nearest value: black at alpha 128 gives (0 + 32385 + 127) / 255 = 127, while alpha 255 keeps
    // the grey and alpha 0 gives 255.
    const unsigned y = inkm_grey(r, g, b);
    return static_cast<uint8_t>((y * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

DesktopPicture too_large() { return {DesktopOutcome::TooLarge, {}}; }
DesktopPicture unreadable() { return {DesktopOutcome::Unreadable, {}}; }

// 40 is also the smallest info header decode_bmp accepts; a longer one moves the palette.
constexpr uint32_t kBmpFileHeader = 14, kBmpInfoHeader = 40;

}  // namespace

// A picture without pixels counts as two-coloured.
bool GreyPicture::two_colour() const {
    return std::all_of(grey.begin(), grey.end(), [](uint8_t v) { return v == 0 || v == 255; });
}

// An offer replaces whatever foreign picture was there, so a later take does not hand the program
// its own picture back.
void MemoryClipboard::offer(const MonoPicture& picture) {
    offered = picture;
    foreign.reset();
}

// The limits are inclusive, and foreign stays in place, so taking again gives the same picture.
DesktopPicture MemoryClipboard::take(int max_width, int max_height) {
    if (!foreign) return {};
    if (foreign->width > max_width || foreign->height > max_height) return too_large();
    return {DesktopOutcome::Picture, *foreign};
}

std::vector<uint8_t> encode_png(const MonoPicture& picture) {
    if (!well_formed(picture)) return {};
    // 8-bit grey rows of 0 and 255: every reader takes them, and they pack as small.
    std::vector<uint8_t> grey(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            grey[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)] =
                white_at(picture, x, y) ? 255 : 0;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    // With no buffer libpng only works out the size needed. The second call writes the file and
    // sets size to the bytes really used, hence the resize after it. A row stride of 0 means rows
    // without padding.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, grey.data(), 0, nullptr)) return {};
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, grey.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

std::vector<uint8_t> encode_bmp(const MonoPicture& picture) {
    if (!well_formed(picture)) return {};
    // One bit a pixel, rows bottom up, each padded to four bytes; colour 0
    // black and 1 white, so the program's rows go in as they are.
    const size_t row_bytes = (stride(picture.width) + 3) / 4 * 4;
    // The 8 bytes are the two palette entries, so the pixels start at 62.
    const uint32_t offset = kBmpFileHeader + kBmpInfoHeader + 8;
    const size_t image_bytes = row_bytes * static_cast<size_t>(picture.height);
    std::vector<uint8_t> out;
    out.reserve(offset + image_bytes);
    le::Writer w(out);
    w.tag("BM");
    w.u32(static_cast<uint32_t>(offset + image_bytes));
    w.u32(0);
    w.u32(offset);
    w.u32(kBmpInfoHeader);
    w.u32(static_cast<uint32_t>(picture.width));
    w.u32(static_cast<uint32_t>(picture.height));
    w.u16(1);  // planes
    w.u16(1);  // bits per pixel
    w.u32(0);  // no compression
    w.u32(static_cast<uint32_t>(image_bytes));
    w.u32(2835);  // 72 dpi
    w.u32(2835);
    w.u32(2);  // colours
    w.u32(2);
    w.u32(0x00000000);  // black
    w.u32(0x00FFFFFF);  // white
    // A width of 33 has 5 bytes a row, stored as 8, so 3 zeros follow each row.
    const std::vector<uint8_t> padding(row_bytes - stride(picture.width), 0);
    for (int y = picture.height - 1; y >= 0; --y) {
        w.bytes(std::span(picture.rows).subspan(static_cast<size_t>(y) * stride(picture.width), stride(picture.width)));
        w.bytes(padding);
    }
    return out;
}

DesktopPicture decode_png(std::span<const uint8_t> bytes, int max_width, int max_height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return unreadable();
    // A negative limit is raised to 0 first; cast directly to unsigned it would become huge and
    // let every size through.
    if (image.width == 0 || image.height == 0 || image.width > static_cast<png_uint_32>(std::max(max_width, 0)) ||
        image.height > static_cast<png_uint_32>(std::max(max_height, 0))) {
        png_image_free(&image);
        return image.width == 0 || image.height == 0 ? unreadable() : too_large();
    }
    // Must be set between the begin and finish calls: libpng converts whatever the file holds to
    // this layout, and PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return unreadable();
    }
    DesktopPicture out{DesktopOutcome::Picture, {}};
    out.picture.width = static_cast<int>(image.width);
    out.picture.height = static_cast<int>(image.height);
    out.picture.grey.resize(rgba.size() / 4);
    for (size_t i = 0; i < out.picture.grey.size(); ++i)
        out.picture.grey[i] = grey_over_white(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]);
    return out;
}

DesktopPicture decode_bmp(std::span<const uint8_t> bytes, int max_width, int max_height) {
    le::Reader r(bytes);
    if (!le::has_tag(bytes, 0, "BM")) return unreadable();
    // Passes the tag, file size and reserved fields to reach the pixel offset at byte 10. The
    // reads up to colours are checked together by one r.ok().
    r.skip(10);
    const uint32_t offset = r.u32();
    const uint32_t header = r.u32();
    const int32_t width = static_cast<int32_t>(r.u32());
    const int32_t signed_height = static_cast<int32_t>(r.u32());
    r.skip(2);
    const uint16_t bits = r.u16();
    const uint32_t compression = r.u32();
    r.skip(12);
    uint32_t colours = r.u32();
    // INT32_MIN is refused because the negation below cannot represent its positive value.
    if (!r.ok() || header < kBmpInfoHeader || width <= 0 || signed_height == 0 || signed_height == INT32_MIN)
        return unreadable();
    // 3 (bit fields) is taken for 32 bits only as the usual blue-green-red order.
    if (!(compression == 0 || (compression == 3 && bits == 32))) return unreadable();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return unreadable();
    const bool top_down = signed_height < 0;
    const int32_t height = top_down ? -signed_height : signed_height;
    if (width > max_width || height > max_height) return too_large();
    // The palette: blue, green, red, reserved.
    if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
    std::vector<uint8_t> palette_grey;
    if (bits <= 8) {
        // The palette follows the info header at the length the file states: a header of 124 bytes
        // puts it at 138.
        const size_t at = kBmpFileHeader + header;
        for (uint32_t i = 0; i < colours; ++i) {
            const auto b = le::get8(bytes, at + 4 * i), g = le::get8(bytes, at + 4 * i + 1),
                       red = le::get8(bytes, at + 4 * i + 2);
            if (!b || !g || !red) return unreadable();
            palette_grey.push_back(inkm_grey(*red, *g, *b));
        }
    }
    // Rows are padded to four bytes: 10 pixels of 24 bits are 30 bytes, stored as 32.
    const size_t row_bytes = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    // Dividing avoids a product that could overflow, and testing offset first keeps the
    // subtraction from wrapping. The row spans below rely on this check.
    if (offset > bytes.size() || (bytes.size() - offset) / row_bytes < static_cast<size_t>(height)) return unreadable();
    DesktopPicture out{DesktopOutcome::Picture, {}};
    out.picture.width = width;
    out.picture.height = height;
    out.picture.grey.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        // In a bottom-up file of height 3, output row 0 comes from stored row 2.
        const size_t stored = static_cast<size_t>(top_down ? y : height - 1 - y);
        const std::span<const uint8_t> row = bytes.subspan(offset + stored * row_bytes, row_bytes);
        uint8_t* dest = &out.picture.grey[static_cast<size_t>(y) * static_cast<size_t>(width)];
        for (int32_t x = 0; x < width; ++x) {
            const size_t ux = static_cast<size_t>(x);
            if (bits <= 8) {
                const size_t bit = ux * bits;
                // Depths of 1, 4 and 8 never split an index across bytes. With 4 bits, x = 3
                // starts at bit 12, so byte 1 is shifted by 0 and masked with 15.
                const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index past the palette reads as black, as viewers show it.
                dest[x] = index < palette_grey.size() ? palette_grey[index] : 0;
            } else {
                // The fourth byte of a 32-bit pixel is skipped, so unlike in decode_png no
                // transparency is applied.
                const size_t at = ux * (bits / 8);
                dest[x] = inkm_grey(row[at + 2], row[at + 1], row[at]);
            }
        }
    }
    return out;
}

}  // namespace platform
