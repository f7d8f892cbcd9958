#include "app/main_loop.h"

#include "app/state.h"
#include "platform/machine.h"
#include "ui/menu_bar.h"

namespace app {
namespace {

std::array<ToolHandler, 16> g_tool_handlers{};

bool strictly_inside(const canvas::Rect& r, ui::Point p) {
    return p.x > r.x1 && p.x < r.x2 && p.y > r.y1 && p.y < r.y2;
}

void wait_for_release() {
    while (ui::read_buttons() != 0) {
    }
}

}  // namespace

std::array<ToolHandler, 16>& tool_handlers() { return g_tool_handlers; }

void dispatch_tool(ui::Point press, uint8_t buttons) {
    const int tool = state().current_tool;
    if (tool < 0 || tool >= static_cast<int>(g_tool_handlers.size())) return;
    if (ToolHandler h = g_tool_handlers[static_cast<size_t>(tool)]) h(press, buttons);
}

void main_loop_pass() {
    ui::run_shortcut();
    ui::Point p;
    const uint8_t buttons = ui::poll_mouse(p);
    if (buttons == 0) return;
    AppState& s = state();
    if (ui::point_in(ui::menu_bar().rect, p)) {
        // A press right of the last title opens nothing and waits out its button.
        if (!ui::open_menu(p)) wait_for_release();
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
