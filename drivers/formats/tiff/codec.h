// The TIFF codec behind the TIFF driver, as plain functions over the image
// information record and a host file, so it can be tested without the module.
//
// Reading takes the first image of any one-bit TIFF libtiff decodes: every
// compression it is built with (none, PackBits, LZW, Deflate, CCITT G3/G4),
// strips or tiles, MinIsWhite, MinIsBlack or a two-entry palette, shown as
// its Orientation tag says (mirrored, turned or transposed). Anything
// with more bits or samples is described with its real depth and decoded
// only as grey rows (INKM_FLAGS_GREY): libtiff's RGBA reading, inkm_grey
// of each pixel (not for the orientations that store columns as rows). Writing makes a MinIsWhite image, CCITT Group 4 in strips unless
// the TIFF option of the configuration block asks for no compression.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "inkm_driver.h"

namespace tiff_codec {

// The TIFF option word sits at this offset of the configuration block;
// its bit 4 set means "do not compress".
inline constexpr size_t kOptionOffset = 34;
inline constexpr uint16_t kNoCompression = 0x10;

// Takes the save option out of the configuration block (entry 3). A block
// too short to hold it leaves the default: compress.
void configure(const uint8_t* config, size_t size);
// The TIFF option word save rows obeys.
uint16_t option();

uint16_t read_header(uint8_t* info, const char* path);
uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags);
uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source, uint16_t flags);

// What a stored sample value (0 or 1) becomes in a program row.
enum class Ink : uint8_t { Black, White };
using Inks = std::array<Ink, 2>;

// Inks of a two-entry colour map (16-bit components, as TIFF stores them):
// of two different colours the brighter is white; two equal ones go by
// brightness alone.
Inks palette_inks(std::span<const uint16_t, 2> red, std::span<const uint16_t, 2> green,
                  std::span<const uint16_t, 2> blue);

// Turns a stored row of `width` one-bit samples into a program row of
// (width + 7) / 8 bytes, padding bits white.
void convert_row(std::span<const uint8_t> stored, uint32_t width, const Inks& inks,
                 std::span<uint8_t> row);

// Turns a program row of `width` pixels round (pixel 0 becomes the last),
// padding bits white.
void mirror_row(std::span<const uint8_t> stored, uint32_t width, std::span<uint8_t> row);

// Copies `count` bits from the start of `src` to `dst` at bit `dst_bit`
// (bits counted from the most significant bit of the first byte). Both spans
// must hold the bits; tiles are assembled into rows with it.
void copy_bits(std::span<uint8_t> dst, size_t dst_bit, std::span<const uint8_t> src, size_t count);

}  // namespace tiff_codec
