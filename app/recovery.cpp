/*
 * Saves a changed picture when a signal ends the run, and at the next start counts what such runs
 * left behind. The two functions meet only in the state folder: one writes .pbm files there, the
 * other counts files by that extension.
 */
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

// "Untitled" pictures are named so in the folder too.
std::string copy_name(const AppState& s) {
    // The stamp takes 15 characters and a NUL, as in 20240131-090507, so 32 bytes leave room.
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    return (s.document_name.empty() ? std::string("UNTITLED") : s.document_name) + "-" + stamp + ".pbm";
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
    const std::filesystem::path path = std::filesystem::path(*folder) / copy_name(s);
    // Rows come from image memory, not from the display, which is why the selection and the window
    // must have been written into it before this point.
    if (!platform::write_pbm(path.string(), s.picture_width, s.picture_height,
                             [](int r) -> const uint8_t* { return res::fetch_row(r); })) {
        std::fprintf(stderr, "Inkwellington: ended by signal %d; the changed picture could not be written to %s\n",
                     signal, path.c_str());
        return;
    }
    std::fprintf(stderr, "Inkwellington: ended by signal %d; the changed picture is kept in %s\n", signal,
                 path.c_str());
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
