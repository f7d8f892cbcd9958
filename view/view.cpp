/*
 * Arranges the screen around the picture and keeps the view origin in step with the scroll bars. A
 * layout starts from an emptied main window, sizes the picture window, adds bars only where the
 * picture does not fit, and renders last. The bars own the scroll position; the window's origin is
 * a copy refreshed after tracking. Rendering overwrites the window from image memory, so edits
 * must be written back before a mode change or a scroll.
 */
#include "view/view.h"

#include <algorithm>

#include "canvas/screen.h"
#include "platform/machine.h"
#include "state/config_block.h"
#include "state/fixed_menus.h"
#include "state/state.h"
#include "view/picture_window.h"

namespace view {
namespace {

// Room the layout leaves around the picture window.
constexpr int kWindowedLeft = 88, kWindowedTop = 16, kWindowedSpareX = 104, kWindowedSpareY = 32;
constexpr int kFullLeft = 0, kFullTop = 12, kFullSpareX = 16, kFullSpareY = 28;
constexpr int kClickMargin = 4;  // windowed mode: presses this close to the window reach the tool

// There is one slot, so set_window_viewport and restore_viewport must come in pairs and cannot
// nest.
platform::ViewPort g_saved_viewport{};
LayoutHooks g_hooks;

void update_view_origin() {
    app::AppState& s = app::state();
    s.window.top_row = s.vertical_bar.value;
    s.window.left_byte = s.horizontal_bar.value;
}

}  // namespace

void set_layout_hooks(const LayoutHooks& hooks) { g_hooks = hooks; }

void layout(uint16_t mode) {
    app::AppState& s = app::state();
    platform::Machine& m = platform::machine();
    ui::Dialog& main = ui::main_window();
    main.chain.clear();
    if (g_hooks.remove_palette) g_hooks.remove_palette();
    {
        const ui::PointerHidden hidden;
        canvas::paint_desktop(m.display);
    }
    const bool full = mode != 0;
    app::set_item_state(app::kExtraMenu, app::kFullScreenItem, full ? ui::kItemMarked : ui::kItemEnabled);
    const int sw = m.display.width, sh = m.display.height;
    // The spare width includes 16 pixels for a vertical bar, whether or not one is needed.
    // Windowed at 640 wide: 640 - 104 = 536, and 88 + 536 + 16 fills the screen.
    const int W = std::min<int>(sw - (full ? kFullSpareX : kWindowedSpareX), s.picture_width);
    const int H = std::min<int>(sh - (full ? kFullSpareY : kWindowedSpareY), s.picture_height);
    const int left = full ? kFullLeft : kWindowedLeft, top = full ? kFullTop : kWindowedTop;

    // Resetting the bars returns the view to the picture's top-left corner; a bar that is not
    // created below keeps length 0.
    s.vertical_bar = {};
    s.horizontal_bar = {};
    const bool vbar = H < s.picture_height, hbar = W < s.picture_width;
    if (vbar)
        ui::create(main, s.vertical_bar, true, full ? W : W + kWindowedLeft, full ? 11 : 15, H + 1, 0,
                   s.picture_height - H, 0);
    // The horizontal bar counts bytes, rounded up so that the last pixels can be reached: one
    // hidden pixel gives (1 + 7) / 8 = 1 step.
    if (hbar)
        ui::create(main, s.horizontal_bar, false, full ? 0 : 87, full ? H + 12 : H + 16, W + 1, 0,
                   (s.picture_width - W + 7) / 8, 0);
    if (vbar && hbar) {
        const ui::Rect corner = ui::make_rect(s.vertical_bar.x, s.horizontal_bar.y, s.vertical_bar.x + 15,
                                              s.horizontal_bar.y + 15);
        ui::framed_box(corner);
    }

    s.window = {left, top, W, H, 0, 0};
    s.click_area = full ? canvas::Rect{left, top, left + W - 1, top + H - 1}
                        : canvas::Rect{left - kClickMargin, top - kClickMargin, left + W - 1 + kClickMargin,
                               top + H - 1 + kClickMargin};
    {
        const ui::PointerHidden hidden;
        // These settings go to the kernel without a ToolkitPen, so nothing here puts the earlier
        // ones back.
        m.gfx.setcolor(0);
        m.gfx.setwritemode(platform::COPY_PUT);
        m.gfx.setlinestyle(platform::SOLID_LINE, 0, platform::NORM_WIDTH);
        m.gfx.rectangle(left - 1, top - 1, left + W, top + H);
    }
    if (!full && g_hooks.add_palette) g_hooks.add_palette(main);
    view::render_window();
}

void full_screen_command(int) {
    app::AppState& s = app::state();
    if (!s.picture_open) return;
    if (g_hooks.drop_selection) g_hooks.drop_selection();
    // This must precede layout, which paints the desktop over the window and would lose changes
    // that exist only on the screen.
    view::write_back_if_dirty();
    s.full_screen = s.full_screen ? 0 : 0xFFFF;
    app::config().set_word(app::Word::FullScreen, s.full_screen);
    layout(s.full_screen);
}

bool is_picture_bar(const ui::ScrollBar* bar) {
    const app::AppState& s = app::state();
    // Bars are recognised by address, so a copy of a picture bar does not count.
    return bar == &s.vertical_bar || bar == &s.horizontal_bar;
}

void scroll_picture(ui::ScrollBar& bar, uint16_t flags, ui::Point press) {
    ui::track_scroll_bar(bar, flags, press);
    // Any other bar is only tracked; the picture stays as it is.
    if (!is_picture_bar(&bar)) return;
    update_view_origin();
    view::render_window();
}

void set_window_viewport() {
    platform::Graphics& g = platform::machine().gfx;
    const auto& w = app::state().window;
    g_saved_viewport = g.getviewsettings();
    g.setviewport(w.left, w.top, w.left + w.width - 1, w.top + w.height - 1, true);
}

void restore_viewport() {
    const auto& v = g_saved_viewport;
    platform::machine().gfx.setviewport(v.left, v.top, v.right, v.bottom, v.clip);
}

ui::Point window_relative(ui::Point p) {
    const auto& w = app::state().window;
    // Nothing is clamped: windowed, (100, 20) becomes (12, 4), and a point left of or above the
    // window comes out negative.
    return {static_cast<int16_t>(p.x - w.left), static_cast<int16_t>(p.y - w.top)};
}

}  // namespace view
