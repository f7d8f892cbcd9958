/*
 * Moves picture rows between image memory and the window on the display: render_window draws them,
 * write_back_window stores what was drawn. AppState supplies the window geometry and the dirty
 * flag that write_back_if_dirty tests.
 */
#include "app/picture_window.h"

#include "app/state.h"
#include "platform/machine.h"
#include "resources/image_memory.h"

namespace app {
namespace {

constexpr canvas::RowStore kImageMemory{res::fetch_row, res::store_row};

}  // namespace

void render_window() {
    const AppState& s = state();
    if (!s.picture_open) return;
    canvas::render(platform::machine().display, s.window, s.row_length(), kImageMemory);
}

void write_back_window() {
    AppState& s = state();
    if (s.picture_open && s.row_buffer)
        canvas::write_back(platform::machine().display, s.window, s.row_length(), s.row_buffer->span(),
                           kImageMemory);
    s.window_dirty = false;
}

void write_back_if_dirty() {
    if (state().window_dirty) write_back_window();
}

}  // namespace app
