/*
 * Paints rows and text straight into display memory, with every row address obtained from one
 * checked helper that returns null for a row it cannot give. The desktop is painted through
 * fill_rows one row at a time, while draw_text asks for each glyph row itself and checks its byte
 * columns separately.
 */
#include "canvas/screen.h"

#include <algorithm>
#include <cstring>

namespace canvas {

namespace {

// Display row y, or null when y is not a row of the display.
uint8_t* row_or_null(platform::Display& d, int y) {
    if (y < 0 || y >= d.height || d.bytes_per_row <= 0) return nullptr;
    const size_t bpr = static_cast<size_t>(d.bytes_per_row);
    const size_t off = static_cast<size_t>(y) * bpr;
    // The row must also fit in the memory actually held, whatever the height says.
    if (off + bpr > d.mem.size()) return nullptr;
    return d.mem.data() + off;
}

}  // namespace

void fill_rows(platform::Display& display, int first, int count, uint8_t value) {
    const int from = std::max(first, 0);
    // Clips to the display: first -3 with count 4 ends at 1, so only row 0 is filled.
    const long to = std::min<long>(static_cast<long>(first) + count, display.height);
    for (long y = from; y < to; ++y) {
        uint8_t* row = row_or_null(display, static_cast<int>(y));
        if (row) std::memset(row, value, static_cast<size_t>(display.bytes_per_row));
    }
}

void paint_desktop(platform::Display& display) {
    for (int y = kDesktopTop; y < display.height; ++y) {
        const uint8_t v = (display.height - y) % 2 == 0 ? 0xAA : 0x55;
        fill_rows(display, y, 1, v);
    }
}

void draw_text(platform::Display& display, int x, int y, std::string_view text, uint16_t mask) {
    const uint8_t even = static_cast<uint8_t>(mask & 0xFF);
    const uint8_t odd = static_cast<uint8_t>(mask >> 8);
    // The shift rounds down, so x = -1 gives column -1, which is skipped; dividing by 8 would give
    // column 0.
    const long column = x >> 3;
    for (size_t k = 0; k < text.size() && text[k] != '\0'; ++k) {
        const long col = column + static_cast<long>(k);
        if (col < 0 || col >= display.bytes_per_row) continue;
        // Without the unsigned cast, characters from 0x80 up could become negative indexes where
        // char is signed.
        const auto& glyph = kFont8x8[static_cast<unsigned char>(text[k])];
        for (int i = 0; i < kFontCell; ++i) {
            uint8_t* row = row_or_null(display, y + i);
            if (!row) continue;
            const uint8_t m = (i % 2) ? odd : even;
            row[col] = static_cast<uint8_t>(~(glyph[static_cast<size_t>(i)] & m));
        }
    }
}

}  // namespace canvas
