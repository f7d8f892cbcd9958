// Start-up, from the command line to the main loop, and the orderly
// shut-down after it.
#pragma once

#include <span>
#include <string>

namespace app {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoResources = 1;  // no INKM.RES, a damaged program or resource file
inline constexpr int kExitNoMachine = 10;   // no mouse driver or no graphics mode

// Runs the whole program with the arguments after the program name and
// answers its exit status.
int run_program(std::span<const std::string> args);

}  // namespace app
