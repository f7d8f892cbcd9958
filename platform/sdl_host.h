// The SDL host: the display in a window, scaled by a whole factor, with the
// mouse pointer composited at presentation, keys translated to BIOS words
// and the speaker as a square wave.
#pragma once

#include <memory>

#include "platform/machine.h"

namespace platform {

// Nothing when SDL cannot start its video; `why` then says so.
std::unique_ptr<Host> make_sdl_host(std::string& why);

}  // namespace platform
