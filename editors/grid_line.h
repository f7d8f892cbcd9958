// Extra-menu commands for the drawing state: Grid (snap on and off), Grid
// setup (the "Set grid size" dialog) and the three line widths.
#pragma once

#include <cstdint>
#include <string_view>

namespace editors {

inline constexpr int kMaxGrid = 32;

void grid_command(int item);
void grid_setup_command(int item);
// Items 5, 6, 7 of the Extra menu: no line (0), thin (1), thick (3).
void line_width_command(int item);

// A typed grid spacing: the number's low 16 bits, at most 32; 0 or no
// number gives 1, because the snap divides by it.
int16_t parse_grid_size(std::string_view text);

}  // namespace editors
