// The PNG codec behind the PNG driver, as plain functions over the image
// information record and a host file, so it can be tested without the module.
//
// Reading takes the two-colour layouts: 1-bit grey (0 black, 1 white), and
// palette images whose palette holds at most two colours, the brighter one
// becoming white. Anything deeper is described with its real bits per pixel
// (8-bit grey 8, RGB 24, ...); load rows decodes those only when asked for
// grey rows (INKM_FLAGS_GREY), one byte a pixel, inkm_grey of the colour
// (alpha ignored, 16-bit samples scaled to 8). Writing makes 1-bit grey
// without interlace, which is the program's row layout bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "inkm_driver.h"

namespace png_codec {

// The largest width and height the driver reports; IHDR allows more.
inline constexpr uint32_t kMaxSide = 65535;

uint16_t read_header(uint8_t* info, const char* path);
uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags);
uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source, uint16_t flags);

// PNG colour types (IHDR byte 9).
enum ColourType : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

// What one palette index becomes in a program row.
enum class Ink : uint8_t { Black, White, Invalid };

// How the samples of one file become program rows: the ink of every index or
// grey value (256 entries; only the first 2^depth matter).
struct Inks {
    std::array<Ink, 256> of{};
};

// Bits per pixel as the record reports it: 1 for what load rows can decode,
// otherwise the depth of one stored pixel (8-bit grey 8, RGB 24, RGBA 32; a
// palette image of more than two colours its index depth).
uint16_t bits_per_pixel(uint8_t colour_type, uint8_t bit_depth, bool interlaced,
                        size_t palette_colours);

// Inks of a 1-bit grey image: sample 0 black, 1 white.
Inks grey_inks();
// Inks of a palette of `rgb.size() / 3` entries (at most two): of two
// different colours the brighter is white; a lone colour, or two equal ones,
// go by brightness alone. Indexes past the palette are Invalid.
Inks palette_inks(std::span<const uint8_t> rgb);

// Turns one stored row of `width` samples of `bit_depth` bits (1, 2, 4 or 8)
// into a program row of (width + 7) / 8 bytes, padding bits white. False when
// a sample maps to Invalid.
bool convert_row(std::span<const uint8_t> stored, uint8_t bit_depth, uint32_t width,
                 const Inks& inks, std::span<uint8_t> row);

// One grey row from one row of 8-bit samples: grey as it is, RGB through
// inkm_grey. (A palette picture's indexes go through a table of their grey.)
void grey_row(std::span<const uint8_t> samples, uint8_t colour_type, uint32_t width,
              std::span<uint8_t> grey);

}  // namespace png_codec
