/*
 * Changes the grid and line settings in the application state and keeps the Extra menu's marks in
 * step with them. Grid and line width act at once, while grid setup opens a dialog whose two text
 * fields go through parse_grid_size when it ends. Both grid commands do nothing unless a picture
 * is open.
 */
#include "editors/grid_line.h"

#include <cstdlib>
#include <string>

#include "state/fixed_menus.h"
#include "state/state.h"
#include "ui/dialog.h"
#include "ui/messages.h"

namespace editors {
namespace {

constexpr int kMsgSetGridSize = 44, kMsgHorizontal = 45, kMsgVertical = 46;

// Passes '0' to '9' and turns any other key into 0, so no sign or letter gets through.
uint16_t digits_only(uint16_t key) { return key >= '0' && key <= '9' ? key : 0; }

}  // namespace

int16_t parse_grid_size(std::string_view text) {
    const std::string s(text);
    // Kept unsigned for the comparison below: "40000" is cut to 32, where a signed 16-bit value
    // would be negative and slip under the limit. "65552" wraps to 16, and "65536" wraps to 0,
    // which becomes 1.
    const auto v = static_cast<uint16_t>(std::strtol(s.c_str(), nullptr, 10) & 0xFFFF);
    if (v > kMaxGrid) return kMaxGrid;
    return static_cast<int16_t>(v == 0 ? 1 : v);
}

void grid_command(int) {
    app::AppState& s = app::state();
    if (!s.picture_open) return;
    s.grid_on = !s.grid_on;
    app::set_item_state(app::kExtraMenu, app::kGridItem, s.grid_on ? ui::kItemMarked : ui::kItemEnabled);
}

void line_width_command(int item) {
    // Goes through all three items so that the old mark is cleared along with setting the new one.
    // An item outside the three would clear every mark and leave the width as it was.
    for (int k : {app::kNoLineItem, app::kThinLineItem, app::kThickLineItem})
        app::set_item_state(app::kExtraMenu, k, k == item ? ui::kItemMarked : ui::kItemEnabled);
    app::AppState& s = app::state();
    if (item == app::kNoLineItem) s.line_width = 0;
    if (item == app::kThinLineItem) s.line_width = 1;
    if (item == app::kThickLineItem) s.line_width = 3;
}

void grid_setup_command(int) {
    app::AppState& s = app::state();
    if (!s.picture_open) return;
    ui::Dialog d;
    if (!ui::open_or_beep(d, ui::make_rect(56, 56, 280, 146))) return;
    const ui::Rect& r = d.rect;
    ui::StaticText title, horizontal, vertical;
    ui::create(d, title, r.left + 8, r.top + 10, ui::message(kMsgSetGridSize));
    // The fields edit these strings, which therefore have to last until they are parsed after the
    // dialog loop.
    std::string width_text = std::to_string(s.grid_width), height_text = std::to_string(s.grid_height);
    ui::EditField width, height;
    ui::create(d, width, r.left + 8, r.top + 30, 5, width_text, digits_only);
    ui::create(d, height, r.left + 8, r.top + 46, 5, height_text, digits_only);
    ui::create(d, horizontal, width.rect.right + 16, width.rect.top + 2, ui::message(kMsgHorizontal));
    ui::create(d, vertical, height.rect.right + 16, height.rect.top + 2, ui::message(kMsgVertical));
    ui::PushButton ok;
    ui::create_ok_cancel(d, ok);

    ui::run_dialog(d, [&](uint16_t flags, ui::Point p) {
        if (flags & ui::kHitEditField) {
            if (ui::EditField* e = ui::find_edit_field(d, p)) {
                ui::activate_edit_field(*e);
                ui::draw(*e);
            }
            return ui::Step::Continue;
        }
        if (flags & ui::kHitPushButton) {
            ui::PushButton* b = ui::find_push_button(d, p);
            ui::press_button(b);
            return b == &ok ? ui::Step::Close : ui::Step::Continue;
        }
        return ui::Step::Beep;
    });
    // Parsing here keeps both spacings within 1 to 32, even if a field was left empty.
    s.grid_width = parse_grid_size(width_text);
    s.grid_height = parse_grid_size(height_text);
    d.close();
}

}  // namespace editors
