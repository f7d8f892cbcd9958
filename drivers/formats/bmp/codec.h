// Windows and OS/2 bitmap (BMP) codec of the BMP format driver.
//
// Layouts read: uncompressed 1-bit files with any of the info headers in
// use, the 12-byte OS/2 1.x core header (16-bit sizes, 3-byte palette
// entries), the OS/2 2.x headers (any even size from 16 to 64 bytes), the
// 40-byte Windows 3 header and its 52- and 56-byte extensions, V4 (108) and
// V5 (124); bottom-up (positive height) and top-down (negative height);
// rows padded to 4 bytes.
// Deeper files are reported with their real depth (2, 4, 8, 16, 24, 32);
// the uncompressed ones, and RLE8 and RLE4 up to 64 MB of pixels, are marked
// for grey rows and loaded only as those (INKM_FLAGS_GREY): the palette's
// colours, 5-bit RGB, or 8-bit blue, green, red, through inkm_grey. An
// uncompressed one also reads only the rows asked for (INKM_FLAGS_SAMPLE). Bit-field
// files stay too many colours; a compressed 1-bit file
// (a 1-bit RLE or Huffman file is outside every writer's layout) is bad data.
//
// Which bit value is white: the one whose palette entry is brighter (luma,
// 0.299 R + 0.587 G + 0.114 B), so the two entries may come in either order
// and any two colours map to black and white. When both are equally bright
// (or the file declares one colour) the pixels of value 0 take that shade
// and those of value 1 the other: a one-colour picture, which writers store
// as all 0 with both entries alike, keeps its colour, and a zeroed palette
// (a writer that left it out) reads in the standard order, 0 black and 1
// white, so the drawing keeps its shapes instead of turning into one colour.
//
// Layout written: BITMAPFILEHEADER, the 40-byte Windows 3 header, palette
// entry 0 black and entry 1 white, bottom-up, so the program's rows are
// stored as they are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "drivers/sdk/inkm_driver.h"

namespace bmp {

inline constexpr size_t kFileHeaderSize = 14;
inline constexpr size_t kCoreHeaderSize = 12;
inline constexpr size_t kInfoHeaderSize = 40;
inline constexpr size_t kV5HeaderSize = 124;
// The most a header and a two-entry palette take: what parse_header needs.
inline constexpr size_t kMaxPrefix = kFileHeaderSize + kV5HeaderSize + 2 * 4;

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Header {
    uint32_t info_size = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    bool top_down = false;
    uint16_t bits_per_pixel = 0;
    uint32_t compression = 0;
    uint32_t data_offset = 0;  // where the first stored row starts
    std::array<Rgb, 2> palette{};

    // Bytes of one stored row, padding included.
    uint32_t stride() const { return (uint32_t{width} * bits_per_pixel + 31) / 32 * 4; }
};

// Parses the file header, the info header and, for a 1-bit file, the
// palette from the first bytes of a file (up to kMaxPrefix of them are
// used); INKM_OK or the code that refuses the file.
uint16_t parse_header(std::span<const uint8_t> bytes, Header& out);

// True when bit value 1 is white (the rule at the top).
bool one_is_white(const Header& h);

// The driver's three entries.
uint16_t read_header(uint8_t* info, const char* path);
uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags);
uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source, uint16_t flags);

}  // namespace bmp
