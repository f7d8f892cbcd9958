/*
 * Picks the folder from the environment, trying XDG_STATE_HOME first and HOME second, and makes it
 * on request.
 */
#include "platform/state_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

std::optional<std::string> state_folder(bool create) {
    namespace fs = std::filesystem;
    fs::path folder;
    // Only an absolute XDG_STATE_HOME counts, as the base directory rules say.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/') {
        folder = fs::path(xdg) / "inkwellington";
    } else if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        folder = fs::path(home) / ".local" / "state" / "inkwellington";
    } else {
        return std::nullopt;
    }
    std::error_code ec;
    // The error_code overload reports a failure in ec instead of throwing; without `create`, ec
    // stays clear and the path is returned unchecked.
    if (create) fs::create_directories(folder, ec);
    if (ec) return std::nullopt;
    return folder.string();
}

}  // namespace platform
