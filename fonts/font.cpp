/*
 * Draws a string one pixel row at a time across all its characters, so the column restarts at x
 * for each row.
 */
#include "fonts/font.h"

#include "ui/input.h"

namespace fonts {

void draw_string(platform::Display& display, std::string_view text, const FontView& font, int x, int y,
                 bool set) {
    const FontHeader& h = font.header;
    const ui::PointerHidden hidden;
    for (int r = 0; r < h.height; ++r) {
        const int row = y + r;
        if (row >= display.height) break;
        int column = x;
        for (char ch : text) {
            const auto code = static_cast<uint8_t>(ch);
            if (code == kSpace) {
                column += h.space_width;
            } else {
                // Glyphs lie side by side in one strip; this is the strip column where the
                // character's own pixels begin.
                const uint32_t first = h.positions[code];
                for (uint32_t k = 0; k < h.widths[code]; ++k, ++column)
                    if (font.ink(r, first + k)) display.set_pixel(column, row, set);
            }
            column += h.spacing;
        }
    }
}

}  // namespace fonts
