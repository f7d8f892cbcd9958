// PC Paintbrush (PCX) codec of the PCX format driver.
//
// Layouts read: 1 plane of 1 bit (the black-and-white layout), and 4 planes
// of 1 bit (EGA 16 colours) when every pixel is black or white. Any other
// depth is reported as it is, and decoded only as grey rows (INKM_FLAGS_GREY):
// 8-bit planes of red, green and blue, or indexes into the 256-colour block
// that ends the file (8 bits) or the header's 16 colours, through inkm_grey.
// Layout written: version 5, 1 plane of 1 bit, RLE, even bytes per line.
//
// Which bit value is white in a 1-bit file. Writers disagree: netpbm stores
// 1 for white and says so in the 16-colour palette (entry 0 black, entry 1
// white); ImageMagick always stores 1 for black, whatever its palette says,
// and marks its files by appending a 256-colour palette block after the
// pixel data. The rule, in order:
//   1. pixel data followed directly by a 256-colour palette block (0x0C and
//      768 bytes, ending the file): 1 is black;
//   2. version 3 (a file that declares it carries no palette): 1 is white;
//   3. otherwise the brighter of palette entries 0 and 1 is white (luma,
//      0.299 R + 0.587 G + 0.114 B); when they are equally bright (a zeroed
//      palette, common in old files) 1 is white, as on the PC's display.
// Files this driver writes store 1 for black with entry 0 white and entry 1
// black: the one layout that both netpbm (which follows the palette) and
// ImageMagick (which ignores it) read the same way, and rule 3 reads back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "drivers/sdk/inkm_driver.h"

namespace pcx {

inline constexpr size_t kHeaderSize = 128;
inline constexpr uint8_t kManufacturer = 0x0A;
inline constexpr uint8_t kVgaPaletteMarker = 0x0C;
inline constexpr size_t kVgaPaletteSize = 1 + 256 * 3;
// A count byte: the top two bits set, the run length in the low six.
inline constexpr uint8_t kRunFlag = 0xC0;
inline constexpr uint8_t kMaxRun = 0x3F;

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The fields of the 128-byte header the codec uses.
struct Header {
    uint8_t version = 0;
    uint8_t encoding = 0;  // 1 RLE; 0 (raw lines) is read as well
    uint8_t bits_per_pixel = 0;
    uint8_t planes = 0;
    uint16_t width = 0;  // from the inclusive window
    uint16_t height = 0;
    uint16_t bytes_per_line = 0;  // per plane
    std::array<Rgb, 16> palette{};

    size_t line_size() const { return size_t{planes} * bytes_per_line; }
    unsigned depth() const { return unsigned{bits_per_pixel} * planes; }
};

enum class Sense { OneIsWhite, OneIsBlack };

// Parses a header (at least kHeaderSize bytes); INKM_OK or the code that
// refuses the file.
uint16_t parse_header(std::span<const uint8_t> bytes, Header& out);

// Which bit value of a 1-bit file is white (the rule at the top).
Sense mono_sense(const Header& h, bool vga_palette_follows);

// RLE of one line of the file (all of its planes).
std::vector<uint8_t> encode_line(std::span<const uint8_t> line);
// The same into `out`, which holds at least twice the line; the bytes written.
size_t encode_line_into(std::span<const uint8_t> line, uint8_t* out);

// The driver's three entries.
uint16_t read_header(uint8_t* info, const char* path);
uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags);
uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source, uint16_t flags);

}  // namespace pcx
