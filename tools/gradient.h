// The gradient's settings, which the Gradient box tool draws with, and the
// "Set Gradient" dialog (Extra > Gradient, Alt+D) that changes them.
#pragma once

#include <cstdint>
#include <string_view>

#include "imageops/gradient.h"

namespace tools {

imageops::GradientSettings& gradient_settings();
// Back to 0 degrees, 0 and 256 (every new or opened picture).
void reset_gradient_settings();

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

}  // namespace tools
