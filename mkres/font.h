// FONT resources made from outline fonts at build time, and read back for
// --list and --extract.
//
// A FONT resource is one face at one point size: an 815-byte header (face
// name, family number, point size, 256 glyph widths, 256 u16 bit positions,
// height, bytes per row, spacing, space width) and then one strip bitmap that
// holds every glyph side by side, row after row, 1 = ink, leftmost pixel in
// the top bit (the layout and its reader: resources/font_format.h).
//
// How an outline becomes a strip:
//   - 72 dpi, so the point size is the em in pixels: a 12-point face has a
//     12-pixel em (DejaVu's ascent and descent then make 15 rows).
//   - FreeType's 1-bit rasteriser with hinting (the monochrome target); the
//     rows of a glyph bitmap are read by its pitch. A glyph it leaves blank
//     although its outline draws something is taken from a grey rendering.
//   - Character codes 32-255 are code page 437, looked up by their Unicode
//     code points; a code the face has no glyph for gets width 0. Code 32 is
//     the space: its advance is the space-width field and it has no glyph.
//   - A glyph's width is its hinted advance, so text sets as the face does,
//     and the spacing field is 0. Ink that sticks out of the advance box (the
//     hook of a j, the arm of an f) is moved inside it; ink wider than the
//     advance widens the glyph to the ink, so no letter loses ink. Box-drawing,
//     block and shade characters (U+2500-U+259F) are the exception: they
//     join their neighbours, so they keep the advance and their ink is cut
//     at its edges.
//   - Every glyph sits on one baseline: the strip's top row is the face's
//     ascent above it and its bottom row the descent below it (from the size
//     metrics), both grown when some glyph's ink reaches further.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "mkres/encode.h"
#include "resources/font_format.h"

namespace mkres {

// The sizes a font family is offered in, smallest first.
inline constexpr std::array<uint8_t, 17> kPointSizes{6,  7,  8,  9,  10, 11, 12, 14, 16,
                                                     18, 20, 22, 24, 28, 30, 32, 36};

inline constexpr size_t kMaxFaceName = res::font::kMaxName;
inline constexpr uint32_t kFontDpi = 72;

// The Unicode code point of a code page 437 character 32-255 (127 is the
// house sign); 0 below 32.
char32_t cp437_unicode(uint8_t code);

struct FontFace {
    std::string name;  // at most kMaxFaceName characters
    uint8_t family = 0;
    uint8_t point_size = 0;
};

// The FONT resource for one face of an outline font file at one size;
// `file_name` names the file in messages.
Result<Bytes> rasterise_font(std::span<const uint8_t> file, std::string_view file_name,
                             const FontFace& face);

// The strip as a raw (P4) PBM, glyphs side by side as stored.
Bytes font_strip_pbm(const res::font::FontView& view);

// The manifest kind `font`: one line, one FONT entry per size (see the
// manifest's header comment for its options).
Result<Bytes> encode_font(const Source& src);
Result<std::vector<Options>> expand_font(const Options& options);

}  // namespace mkres
