// Command-line switches: "/" and three letters (any case; anything after
// them is ignored) that override one field of the in-memory configuration
// block for this run. Unknown or short switches are ignored.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "state/config_block.h"

namespace app {

// A switch begins with "/". On this system an argument that begins with "/"
// and holds a further "/" is a host path (/home/ann/cat.pcx), not a switch.
bool is_switch(std::string_view arg);

// Applies one switch argument to the block; anything else is left alone.
void apply_switch(ConfigBlock& block, std::string_view arg);

// Applies every switch in command-line order.
void apply_switches(ConfigBlock& block, std::span<const std::string> args);

// The picture named on the command line: the first argument, when there is
// one and it is not a switch. A later non-switch argument is ignored.
std::optional<std::string> picture_argument(std::span<const std::string> args);

}  // namespace app
