#include "app/main_loop.h"

#include "app/quit.h"
#include "app/state.h"
#include "platform/machine.h"

namespace app {
namespace {

// The menu bar's rectangle: rows 0-10 across the screen.
constexpr int kMenuBarBottom = 10;
// Alt+Q, the Quit shortcut, until the menus carry their own shortcuts.
constexpr uint16_t kAltQ = 0x1000;

std::array<ToolHandler, 16> g_tool_handlers{};

bool strictly_inside(const canvas::Rect& r, ui::Point p) {
    return p.x > r.x1 && p.x < r.x2 && p.y > r.y1 && p.y < r.y2;
}

void wait_for_release() {
    while (ui::read_buttons() != 0) {
    }
}

// Menu shortcuts: an Alt+letter or Alt+digit key is taken and runs its command.
void run_shortcut() {
    const auto key = ui::peek_key();
    if (!key || *key != kAltQ) return;
    ui::read_key();
    quit_command();
}

}  // namespace

std::array<ToolHandler, 16>& tool_handlers() { return g_tool_handlers; }

void dispatch_tool(ui::Point press, uint8_t buttons) {
    const int tool = state().current_tool;
    if (tool < 0 || tool >= static_cast<int>(g_tool_handlers.size())) return;
    if (ToolHandler h = g_tool_handlers[static_cast<size_t>(tool)]) h(press, buttons);
}

void main_loop_pass() {
    run_shortcut();
    ui::Point p;
    const uint8_t buttons = ui::poll_mouse(p);
    if (buttons == 0) return;
    AppState& s = state();
    if (p.y <= kMenuBarBottom) {
        // No menu is registered yet: a press in the bar opens nothing.
        wait_for_release();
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
