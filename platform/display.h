// Display memory: an off-screen 1-bit frame buffer of the display kind's
// geometry. Bit 1 is white, bit 0 black, the most significant bit of a byte
// is the leftmost pixel; row y starts at byte y * bytes_per_row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

// Display kinds as the program records them; None means no adapter.
enum class DisplayKind : int16_t { None = 0, Cga = 1, Vga = 2, Ega = 3, Hercules = 7 };

struct DisplayGeometry {
    int width = 0;
    int height = 0;
    int bytes_per_row = 0;
};

DisplayGeometry geometry_of(DisplayKind kind);

// "vga", "ega", "hercules", "cga", "none" (the INKM_DISPLAY words).
std::optional<DisplayKind> parse_display_kind(std::string_view word);

struct Display {
    DisplayKind kind = DisplayKind::None;
    int width = 0;
    int height = 0;
    int bytes_per_row = 0;
    std::vector<uint8_t> mem;  // height * bytes_per_row bytes

    // Sets the geometry of `kind` and clears every pixel to black.
    void reset(DisplayKind k);

    uint8_t* row(int y) { return mem.data() + static_cast<size_t>(y) * bytes_per_row; }
    const uint8_t* row(int y) const {
        return mem.data() + static_cast<size_t>(y) * bytes_per_row;
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // True for white. Outside the display reads as black and writes are dropped.
    bool pixel(int x, int y) const;
    void set_pixel(int x, int y, bool white);
};

}  // namespace platform
