// DOS paths over the host file system. Drive letters map to host
// directories through INKM_DRIVES ("C=/;D=/home/ann", default "C=/");
// backslashes separate components and names are looked up without regard
// to case. A path without a drive is relative to the host's current
// directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The host path a DOS path names; nothing when its drive is not mapped.
// A component that matches no host name keeps the spelling given (so a new
// file is created with the name as written).
std::optional<std::string> host_path(std::string_view dos_path);

// The host's current directory seen through the drive that maps it, upper
// case and ending in exactly one "\" ("C:\HOME\ANN\", "C:\"). Without a
// mapping drive it is the current directory of drive C as far as it reaches.
std::string dos_current_directory();

}  // namespace platform
