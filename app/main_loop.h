// The main loop: each pass offers the first waiting key to the keyboard
// handlers, polls the mouse and routes a press to the menu bar, a control of
// the main window or the current tool.
#pragma once

#include <array>
#include <cstdint>

#include "ui/input.h"

namespace app {

// A tool's handler: the press point (snapped to the grid when it is on) and
// the buttons down.
using ToolHandler = void (*)(ui::Point press, uint8_t buttons);

// Handlers by tool number 0-15; an empty slot does nothing.
std::array<ToolHandler, 16>& tool_handlers();
// What a press inside the floating selection runs (it drags the selection).
void set_selection_drag(ToolHandler drag);

// Runs passes until the running flag is cleared.
void main_loop();

// One pass (the loop's body).
void main_loop_pass();

// Runs the current tool for one press in the click area.
void dispatch_tool(ui::Point press, uint8_t buttons);

}  // namespace app
