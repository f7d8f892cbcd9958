// Quit: ends the program through the orderly shut-down.
#pragma once

namespace app {

// File > Quit and Alt+Q.
void quit_command();

}  // namespace app
