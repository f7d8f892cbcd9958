// The gradient generator: a grey ramp rendered into an image block by
// ordered dithering, for the Gradient box tool.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "canvas/image_block.h"

namespace imageops {

struct GradientSettings {
    uint16_t angle = 0;      // 0, 90, 180 or 270: the side the ramp lightens toward (0 right, 90 top)
    uint16_t minimum = 0;    // level at the ramp's start (left or top edge)
    uint16_t maximum = 256;  // level just beyond the ramp's end (right or bottom edge)
};

// The 8 x 8 ordered-dither matrix, values 0-63, row-major; the pixel at
// column x, row y of a block is compared with entry [(x % 8) * 8 + y % 8].
const std::array<uint8_t, 64>& dither_thresholds();

// A block of (x2 - x1) x (y2 - y1) pixels (the rectangle without its last
// column and row), x1 < x2 and y1 < y2, dithered from the current settings
// with the matrix aligned to the block's top-left. Nothing when memory for
// the block or the ramp cannot be had.
std::optional<canvas::ImageBlock> make_gradient(canvas::Rect r, const GradientSettings& s);

}  // namespace imageops
