// Whole-row screen primitives and the built-in 8 x 8 text.
//
// Offered here:
//   fill_rows      whole display rows set to one byte value
//   paint_desktop  the desktop pattern below the menu bar
//   draw_text      characters of the built-in font, byte-aligned, with a row mask
//   kFont8x8       the built-in font: 256 glyphs of code page 437
//
// Like the block routines these write display memory directly and check
// every byte they touch: rows or columns outside the display are skipped.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/display.h"

namespace canvas {

// Fixed screen layout of the top of the screen.
inline constexpr int kMenuBarWhiteRows = 10;  // rows 0-9 white, holding the titles
inline constexpr int kMenuBarRuleTop = 10;    // rows 10-11 black
inline constexpr int kMenuBarRuleRows = 2;
inline constexpr int kDesktopTop = 12;        // first row of the desktop

// Row masks of draw_text.
inline constexpr uint16_t kTextNormal = 0xFFFF;  // plain black text
inline constexpr uint16_t kTextGrey = 0xAA55;    // the disabled look

inline constexpr int kFontCell = 8;
// Glyph rows top first; bit 7 is the leftmost pixel, 1 = ink.
using Font8x8 = std::array<std::array<uint8_t, 8>, 256>;
extern const Font8x8 kFont8x8;

// Sets `count` whole rows from `first` to `value`.
void fill_rows(platform::Display& display, int first, int count, uint8_t value);

// Rows kDesktopTop to the bottom: 0xAA where (screen height - row) is even,
// 0x55 where it is odd.
void paint_desktop(platform::Display& display);

// Draws `text` up to its end or its first NUL, character k in byte column
// x / 8 + k, rows y to y + 7. Row i of a cell is NOT (glyph row i AND m_i),
// where m_i is the high byte of `mask` for odd i and its low byte for even
// i; so ink shows black only where the mask bit is 1, and the rest of the
// cell is white. Nothing wraps or clips.
void draw_text(platform::Display& display, int x, int y, std::string_view text, uint16_t mask);

}  // namespace canvas
