/*
 * Decodes a font's fixed header into a struct and pairs it with a span over the strip. view_font
 * builds on read_header and copies no strip bytes, so the resource must outlive the view. The
 * width functions need only the header.
 */
#include "resources/font_format.h"

#include "platform/bytes.h"

namespace res::font {

std::optional<FontHeader> read_header(std::span<const uint8_t> bytes) {
    if (bytes.size() < kHeaderSize) return std::nullopt;
    FontHeader h;
    h.name = le::get_text(bytes, 0, kMaxName).value_or("");
    h.family = bytes[kFamilyOffset];
    h.point_size = bytes[kPointSizeOffset];
    for (size_t c = 0; c < 256; ++c) {
        h.widths[c] = bytes[kWidthsOffset + c];
        h.positions[c] = le::get16(bytes, kPositionsOffset + 2 * c).value_or(0);
    }
    h.height = le::get16(bytes, kHeightOffset).value_or(0);
    h.bytes_per_row = le::get16(bytes, kBytesPerRowOffset).value_or(0);
    h.spacing = le::get16(bytes, kSpacingOffset).value_or(0);
    h.space_width = le::get16(bytes, kSpaceWidthOffset).value_or(0);
    return h;
}

std::optional<FontView> view_font(std::span<const uint8_t> bytes) {
    std::optional<FontHeader> h = read_header(bytes);
    if (!h) return std::nullopt;
    const size_t strip = size_t{h->height} * h->bytes_per_row;
    // The subtraction cannot wrap, since read_header has refused anything under 815 bytes. For 3
    // rows of 2 bytes, 820 bytes fail and 821 pass.
    if (bytes.size() - kHeaderSize < strip) return std::nullopt;
    return FontView{std::move(*h), bytes.subspan(kHeaderSize, strip)};
}

bool FontView::ink(int r, uint32_t bit) const {
    if (r < 0 || r >= header.height || bit / 8 >= header.bytes_per_row) return false;
    const uint8_t b = strip[size_t(r) * header.bytes_per_row + bit / 8];
    // The leftmost pixel is the high bit: bit 9 is mask 0x40 of byte 1.
    return (b & (0x80u >> (bit % 8))) != 0;
}

int advance(uint8_t code, const FontHeader& font) {
    // Tested first, as a zero width entry for code 32 would otherwise return 0 below.
    if (code == kSpace) return font.space_width + font.spacing;
    if (font.widths[code] == 0) return 0;
    return font.widths[code] + font.spacing;
}

int string_width(std::string_view text, const FontHeader& font) {
    int w = 0;
    for (char c : text) w += advance(static_cast<uint8_t>(c), font);
    return w;
}

}  // namespace res::font
