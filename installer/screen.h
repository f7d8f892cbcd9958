// The installer's text screen (ncurses): 80 x 25 characters, the fields of
// the configuration block one a row, the cursor keys to step through them,
// Enter to change one, Esc to leave and F10 to save.
#pragma once

#include <optional>
#include <string>

#include "state/config_layout.h"

namespace inst {

inline constexpr int kScreenColumns = 80, kScreenRows = 25;

enum class Outcome { Abort, Save };

// Takes over the terminal, lets the user edit `block` and gives the
// terminal back. Nothing, with what to tell the user, when the terminal is
// no terminal or smaller than 80 x 25.
struct EditResult {
    std::optional<Outcome> outcome;
    std::string why;
};
EditResult edit_on_screen(app::ConfigBlock& block);

}  // namespace inst
