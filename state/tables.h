// The drawing tables: the 38 fill patterns and the 8 brush shapes, with the
// built-in defaults that start-up and New put back.
//
// A pattern is 8 rows of 8 pixels, top row first, bit 0x80 leftmost, 1 =
// black. A brush shape record is 36 bytes: width - 1 and height - 1 (16-bit
// little-endian; the last column and row holding a pixel), then 16 rows of
// 2 bytes, 1 = part of the brush.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace app {

inline constexpr int kPatternCount = 38;
inline constexpr int kBrushCount = 8;
inline constexpr size_t kBrushRecordBytes = 36;

using PatternTable = std::array<uint8_t, kPatternCount * 8>;
using BrushTable = std::array<uint8_t, kBrushCount * kBrushRecordBytes>;

// A grey ramp from all white (0) to all black (37).
const PatternTable& default_patterns();
// One pixel, a 3 x 3 square, strokes, lines, a blob and a diamond.
const BrushTable& default_brushes();

}  // namespace app
