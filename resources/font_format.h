// The bitmap font format of FONT resources: its layout, the checked reader
// and the measures of a string that need nothing but the header. The
// program draws with it (fonts/), the resource compiler writes and lists it
// (mkres/).
//
// A FONT resource is one face at one point size (integers little-endian):
//
//   0    33   face name, NUL-terminated, at most 32 characters
//   33   1    family number (resources sharing it are sizes of one family)
//   34   1    point size
//   35   256  glyph width in pixels of each character code; 0 = no glyph
//   291  512  u16 per code: bit position of the glyph's leftmost column in a row
//   803  2    reserved
//   805  2    height in pixel rows
//   807  2    bytes per bitmap row
//   809  2    reserved
//   811  2    spacing in pixels added after every character
//   813  2    width of the space character (32), which has no glyph
//   815  ...  the strip: height rows of bytes-per-row bytes, all glyphs side
//             by side; bit k of a row is bit (7 - k % 8) of byte k / 8, 1 = ink
//
// A resource is trusted no further than its bytes go: one shorter than its
// header, or than the strip its header describes, is refused; a glyph whose
// columns run past the row reads those columns as paper.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace res::font {

inline constexpr size_t kHeaderSize = 815;
inline constexpr size_t kNameField = 33;
inline constexpr size_t kMaxName = 32;  // characters before the NUL
inline constexpr size_t kFamilyOffset = 33;
inline constexpr size_t kPointSizeOffset = 34;
inline constexpr size_t kWidthsOffset = 35;
inline constexpr size_t kPositionsOffset = 291;
inline constexpr size_t kHeightOffset = 805;
inline constexpr size_t kBytesPerRowOffset = 807;
inline constexpr size_t kSpacingOffset = 811;
inline constexpr size_t kSpaceWidthOffset = 813;
inline constexpr uint8_t kSpace = 32;

// What the 815-byte header says.
struct FontHeader {
    std::string name;  // up to the NUL, at most kMaxName characters
    uint8_t family = 0;
    uint8_t point_size = 0;
    std::array<uint8_t, 256> widths{};
    std::array<uint16_t, 256> positions{};
    uint16_t height = 0;
    uint16_t bytes_per_row = 0;
    uint16_t spacing = 0;
    uint16_t space_width = 0;
};

// The header of a resource's first bytes; nothing when fewer than 815 are there.
std::optional<FontHeader> read_header(std::span<const uint8_t> bytes);

// A whole resource in memory, checked: the header and a view of its strip.
struct FontView {
    FontHeader header;
    std::span<const uint8_t> strip;  // height * bytes_per_row bytes

    // Strip bit `bit` of row r (false outside the row or the strip).
    bool ink(int r, uint32_t bit) const;
};
// Nothing when the bytes are shorter than the header or than the strip it describes.
std::optional<FontView> view_font(std::span<const uint8_t> bytes);

// The space width plus spacing for code 32, 0 for a code without a glyph,
// glyph width plus spacing otherwise.
int advance(uint8_t code, const FontHeader& font);
// The sum of the advances of the text's characters.
int string_width(std::string_view text, const FontHeader& font);
inline int font_height(const FontHeader& font) { return font.height; }

}  // namespace res::font
