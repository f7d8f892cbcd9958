// The gradient: its settings, the "Set Gradient" dialog (Extra > Gradient,
// Alt+D) that changes them, and the generator that renders a grey ramp into
// an image block by ordered dithering for the Gradient box tool.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "canvas/image_block.h"

namespace imageops {

struct GradientSettings {
    uint16_t angle = 0;      // 0, 90, 180 or 270: the side the ramp lightens toward (0 right, 90 top)
    uint16_t minimum = 0;    // level at the ramp's start (left or top edge)
    uint16_t maximum = 256;  // level just beyond the ramp's end (right or bottom edge)
};

GradientSettings& gradient_settings();
// Back to 0 degrees, 0 and 256 (every new or opened picture).
void reset_gradient_settings();

// The 8 x 8 ordered-dither matrix, values 0-63, row-major; the pixel at
// column x, row y of a block is compared with entry [(x % 8) * 8 + y % 8].
const std::array<uint8_t, 64>& dither_thresholds();

// A block of (x2 - x1) x (y2 - y1) pixels (the rectangle without its last
// column and row), x1 < x2 and y1 < y2, dithered from the current settings
// with the matrix aligned to the block's top-left. Nothing when memory for
// the block or the ramp cannot be had.
std::optional<canvas::ImageBlock> make_gradient(canvas::Rect r);

// What a field of the dialog holds as a level: the leading decimal number,
// cut to 16 bits.
uint16_t parse_level(std::string_view text);
struct Levels {
    uint16_t minimum, maximum;
};
// The corrections a press in a field applies: the minimum below the
// maximum, the maximum above the minimum, the maximum at most 256.
Levels correct_levels(Levels typed);

// Extra > Gradient: the "Set Gradient" dialog; does nothing without a picture.
void gradient_command(int item);

}  // namespace imageops
