/*
 * Moves the picture between image memory and the display, using the view kept in the application
 * state.
 */
#include "view/picture_window.h"

#include "platform/machine.h"
#include "resources/image_memory.h"
#include "state/state.h"

namespace view {
namespace {

constexpr canvas::RowStore kImageMemory{res::fetch_row, res::store_row};
void (*g_commit_text)() = nullptr;

}  // namespace

void render_window() {
    const app::AppState& s = app::state();
    if (!s.picture_open) return;
    canvas::render(platform::machine().display, s.window, s.row_length(), kImageMemory);
}

void set_commit_text_hook(void (*hook)()) { g_commit_text = hook; }

void commit_pending_text() {
    if (g_commit_text) g_commit_text();
}

void write_back_window() {
    commit_pending_text();
    app::AppState& s = app::state();
    if (s.picture_open && s.row_buffer)
        canvas::write_back(platform::machine().display, s.window, s.row_length(), s.row_buffer->span(),
                           kImageMemory);
    // The flag is cleared even when no picture is open and nothing was copied.
    s.window_dirty = false;
}

void write_back_if_dirty() {
    // Committing comes before the test so that changes the hook flags are seen. When dirty, the
    // hook runs twice, so it must tolerate a repeat.
    commit_pending_text();
    if (app::state().window_dirty) write_back_window();
}

}  // namespace view
