// For the tests of the screen's users: text read back from display memory
// through the built-in font.
#pragma once

#include <string>

#include "canvas/screen.h"
#include "platform/display.h"

namespace canvas {

// The text in the 8 x 8 cells from (x, y), read back through the built-in
// font (x a multiple of 8); '?' for a cell no printable glyph matches.
inline std::string screen_text(const platform::Display& d, int x, int y, size_t n) {
    std::string out;
    for (size_t k = 0; k < n; ++k) {
        char found = '?';
        for (int c = 32; c < 127 && found == '?'; ++c) {
            bool same = true;
            for (int r = 0; r < 8 && same; ++r)
                same = static_cast<uint8_t>(~d.row(y + r)[x / 8 + k]) ==
                       canvas::kFont8x8[static_cast<size_t>(c)][static_cast<size_t>(r)];
            if (same) found = static_cast<char>(c);
        }
        out += found;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace canvas
