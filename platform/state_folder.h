// The folder where the program keeps what must outlive a run that was ended
// from outside (a recovery copy of a changed picture): $XDG_STATE_HOME/
// inkwellington, or ~/.local/state/inkwellington when that is not set.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The folder's host path; nothing when neither variable gives one. With
// `create`, the folder is made if it is missing (nothing when it cannot be).
std::optional<std::string> state_folder(bool create);

}  // namespace platform
