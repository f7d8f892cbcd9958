// The figure tools: Line, Filled box, Box, Filled oval, Oval and Gradient
// box. Each follows the pointer with an XOR preview while the button is
// held and draws the figure into the picture window on release, black for
// the left button and white for the right, in the current line width;
// filled figures use the current pattern.
#pragma once

#include <cstdint>

#include "canvas/image_block.h"
#include "platform/display.h"
#include "ui/input.h"

namespace tools {

void line_tool(ui::Point press, uint8_t buttons);          // tool 3
void filled_box_tool(ui::Point press, uint8_t buttons);    // tool 4
void box_tool(ui::Point press, uint8_t buttons);           // tool 5
void filled_oval_tool(ui::Point press, uint8_t buttons);   // tool 6
void oval_tool(ui::Point press, uint8_t buttons);          // tool 7
void gradient_box_tool(ui::Point press, uint8_t buttons);  // tool 10

// The oval tools' rubber band: inverts, in display memory, each pixel of the
// outline of the ellipse inscribed in the rectangle with corners p and q
// (in any order), once; points off the display are skipped. A second call
// with the same corners restores the screen.
void toggle_oval_outline(platform::Display& display, ui::Point p, ui::Point q);

}  // namespace tools
