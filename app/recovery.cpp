#include "app/recovery.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/state_folder.h"
#include "resources/image_memory.h"
#include "state/state.h"
#include "tools/selection.h"
#include "view/picture_window.h"

namespace app {
namespace {

// NAME-YYYYMMDD-HHMMSS.pbm, "Untitled" pictures named so; a second copy of
// the program kept in the same second gets "-2", and so on.
std::string copy_name(const AppState& s, std::time_t when, int n) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&when));
    const std::string name = s.document_name.empty() ? std::string("UNTITLED") : s.document_name;
    return name + "-" + stamp + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".pbm";
}

}  // namespace

void keep_recovery_copy(int signal) {
    AppState& s = state();
    if (!s.picture_open || !s.modified) return;
    // What the user sees is what is kept: the floating selection goes into
    // the picture and the window into image memory, as a save does.
    tools::drop_selection();
    view::write_back_if_dirty();
    const auto folder = platform::state_folder(true);
    if (!folder) {
        std::fprintf(stderr, "Inkwellington: ended by signal %d; no folder to keep the changed picture in "
                             "(set XDG_STATE_HOME or HOME)\n", signal);
        return;
    }
    const std::time_t now = std::time(nullptr);
    const auto path = platform::write_new_file(
        *folder, [&](int n) { return copy_name(s, now, n); },
        [&](const std::string& write_path) {
            return platform::write_pbm(write_path, s.picture_width, s.picture_height,
                                       [](int r) -> const uint8_t* { return res::fetch_row(r); });
        });
    if (!path) {
        std::fprintf(stderr, "Inkwellington: ended by signal %d; the changed picture could not be written into %s\n",
                     signal, folder->c_str());
        return;
    }
    std::fprintf(stderr, "Inkwellington: ended by signal %d; the changed picture is kept in %s\n", signal,
                 path->c_str());
}

void tell_of_recovery_copies() {
    const auto folder = platform::state_folder(false);
    if (!folder) return;
    // With ec, a folder that cannot be opened yields an end iterator instead of an exception, and
    // the count stays 0.
    std::error_code ec;
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(*folder, ec))
        if (e.path().extension() == ".pbm") ++count;
    // One file reads "1 recovered picture is in", three read "3 recovered pictures are in".
    if (count > 0)
        std::fprintf(stderr, "Inkwellington: %d recovered picture%s in %s (PBM files; open one to go on)\n", count,
                     count == 1 ? " is" : "s are", folder->c_str());
}

}  // namespace app
