// The configuration block: the program's run-time defaults, a packed record
// of 239 bytes laid out as state/config_layout.h says. The same bytes are
// part of the program file (section "inkm_config" of the ELF file), where
// the installer finds and rewrites them; the running program changes only
// its in-memory copy (switches, processor class, print dialog, full-screen
// command) and never saves it.
#pragma once

#include "state/config_layout.h"

namespace app {

// The block as shipped.
ConfigBlock shipped_config();

// The program's in-memory block: the bytes stored in the program file.
ConfigBlock& config();

}  // namespace app
