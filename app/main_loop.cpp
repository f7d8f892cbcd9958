#include "app/main_loop.h"

#include "clipboard/clipboard.h"
#include "documents/commands.h"
#include "fonts/fonts.h"
#include "platform/machine.h"
#include "state/state.h"
#include "tools/palette.h"
#include "tools/pointer.h"
#include "tools/select.h"
#include "tools/selection.h"
#include "tools/text.h"
#include "ui/dialog.h"
#include "ui/menu_bar.h"
#include "view/picture_window.h"
#include "view/view.h"

namespace app {
namespace {

std::array<ToolHandler, 16> g_tool_handlers{};
ToolHandler g_selection_drag = nullptr;

bool strictly_inside(const canvas::Rect& r, ui::Point p) {
    return p.x > r.x1 && p.x < r.x2 && p.y > r.y1 && p.y < r.y2;
}

void wait_for_release() {
    while (ui::read_buttons() != 0) {
    }
}

tools::SnapGeometry snap_geometry() {
    const AppState& s = state();
    return {s.window.left, s.window.top, s.window.left_byte, s.window.top_row, s.picture_width,
            s.picture_height, s.grid_width, s.grid_height};
}

// A press on one of the main window's scroll bars: nothing of the picture
// may be lost while the view moves.
void press_scroll_bar(ui::Point p, uint16_t flags) {
    tools::commit_pending_text();
    tools::drop_selection();
    view::write_back_if_dirty();
    if (ui::ScrollBar* bar = ui::find_scroll_bar(ui::main_window(), p)) view::scroll_picture(*bar, flags, p);
    wait_for_release();
}

void press_icon_button(ui::Point p) {
    ui::IconButton* b = ui::find_icon_button(ui::main_window(), p);
    if (!b) return;
    ui::press_icon_button(*b);
    const int tool = tools::palette_tool(b);
    if (tool >= 0) tools::pick_tool(tool);
}

}  // namespace

std::array<ToolHandler, 16>& tool_handlers() { return g_tool_handlers; }
void set_selection_drag(ToolHandler drag) { g_selection_drag = drag; }

void dispatch_tool(ui::Point press, uint8_t buttons) {
    const tools::Selection& sel = tools::selection();
    if (sel.active) {
        if (strictly_inside(sel.rect, press)) {
            if (g_selection_drag) g_selection_drag(press, buttons);
        } else {
            tools::drop_selection();
        }
        return;
    }
    if (state().grid_on) press = tools::grid_snap(press, snap_geometry());
    const int tool = state().current_tool;
    if (tool < 0 || tool >= static_cast<int>(g_tool_handlers.size())) return;
    if (ToolHandler h = g_tool_handlers[static_cast<size_t>(tool)]) h(press, buttons);
}

void main_loop_pass() {
    // The window's close request is the Quit command, however many came in
    // while Quit's own question was up.
    if (ui::take_close_request()) {
        documents::quit_command(0);
        ui::take_close_request();
        return;
    }
    clipboard::refresh_paste_item();
    if (const auto dropped = ui::take_dropped_file()) {
        documents::open_dropped_file(*dropped);
        return;
    }
    const bool key = ui::key_waiting();
    bool taken = tools::selection().active && tools::nudge_selection();
    if (!taken) taken = ui::run_shortcut();
    if (!taken && tools::text_entry().active && fonts::have_fonts()) taken = tools::text_key() == 1;
    // A key no step takes would stay first in the buffer and hide every key
    // typed after it from the shortcuts. Keys only join at the back, so the
    // first one is still the key the steps looked at.
    if (key && !taken) ui::read_key();
    ui::Point p;
    const uint8_t buttons = ui::poll_mouse(p);
    if (buttons == 0) return;
    AppState& s = state();
    const uint16_t flags = ui::hit_test(p, ui::main_window());
    if (flags & ui::kHitMenuBar) {
        // A press right of the last title opens nothing and waits out its button.
        if (!ui::open_menu(p)) wait_for_release();
    } else if (flags & ui::kHitIconButton) {
        press_icon_button(p);
    } else if (flags & (ui::kHitVerticalBar | ui::kHitHorizontalBar)) {
        press_scroll_bar(p, flags);
    } else if (s.click_area && strictly_inside(*s.click_area, p)) {
        dispatch_tool(p, buttons);
        s.modified = true;
        wait_for_release();
    } else {
        ui::error_beep();
    }
}

void main_loop() {
    while (state().running) main_loop_pass();
}

}  // namespace app
