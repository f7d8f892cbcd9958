/*
 * Sizes a one-bit frame buffer for a display kind and reads and writes single pixels in it. A new
 * Display has width and height 0, so pixel access does nothing until reset gives it a geometry.
 */
#include "platform/display.h"

namespace platform {

DisplayGeometry geometry_of(DisplayKind kind) {
    switch (kind) {
        case DisplayKind::Cga: return {640, 200, 80};
        case DisplayKind::Vga: return {640, 480, 80};
        case DisplayKind::Ega: return {640, 350, 80};
        case DisplayKind::Hercules: return {720, 348, 90};
        case DisplayKind::None: break;
    }
    // All zeros, with which reset leaves an empty buffer.
    return {};
}

std::optional<DisplayKind> parse_display_kind(std::string_view word) {
    if (word == "vga") return DisplayKind::Vga;
    if (word == "ega") return DisplayKind::Ega;
    if (word == "hercules") return DisplayKind::Hercules;
    if (word == "cga") return DisplayKind::Cga;
    if (word == "none") return DisplayKind::None;
    return std::nullopt;
}

void Display::reset(DisplayKind k) {
    DisplayGeometry g = geometry_of(k);
    kind = k;
    width = g.width;
    height = g.height;
    bytes_per_row = g.bytes_per_row;
    // For Hercules this is 348 * 90 = 31320 bytes.
    mem.assign(static_cast<size_t>(height) * bytes_per_row, 0x00);
}

bool Display::pixel(int x, int y) const {
    if (!inside(x, y)) return false;
    // For x = 10 this is byte 1 of the row and mask 0x80 >> 2 = 0x20.
    return (row(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
}

void Display::set_pixel(int x, int y, bool white) {
    if (!inside(x, y)) return;
    uint8_t& b = row(y)[x >> 3];
    uint8_t m = static_cast<uint8_t>(0x80 >> (x & 7));
    b = white ? static_cast<uint8_t>(b | m) : static_cast<uint8_t>(b & ~m);
}

}  // namespace platform
