/*
 * Keeps one shared set of gradient settings and runs the modal dialog that edits it. The two level
 * fields work on local strings, which are parsed and corrected together on each press in a field
 * and parsed once more into the settings after the dialog closes. The angle takes a shorter path:
 * a press on a check box writes it to the settings at once.
 */
#include "tools/gradient.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "state/state.h"
#include "ui/dialog.h"
#include "ui/messages.h"

namespace tools {
namespace {

imageops::GradientSettings g_settings;

constexpr int kMsgSetGradient = 59, kMsgMinimum = 60, kMsgMaximum = 61;
// Check box i, label i and angle i belong together, so both arrays must keep the same order.
constexpr uint16_t kAngles[4] = {0, 90, 180, 270};
constexpr std::string_view kAngleLabels[4] = {"0 degrees", "90 degrees", "180 degrees", "270 degrees"};

uint16_t digits_only(uint16_t key) { return key >= '0' && key <= '9' ? key : 0; }

std::string print_level(uint16_t v) { return std::to_string(v); }  // "%u"

}  // namespace

imageops::GradientSettings& gradient_settings() { return g_settings; }
void reset_gradient_settings() { g_settings = imageops::GradientSettings{}; }

// The copy gives strtol the terminating zero that a string_view need not have. Text without a
// leading number gives 0, and 65537 is cut to 1.
uint16_t parse_level(std::string_view text) {
    const std::string s(text);
    return static_cast<uint16_t>(std::strtol(s.c_str(), nullptr, 10) & 0xFFFF);
}

Levels correct_levels(Levels v) {
    // With a maximum of 0, "one below the maximum" would wrap to 65535 and
    // the pair would read 65535 and 0; 0 and 1 is the nearest sound pair.
    if (v.minimum >= v.maximum) v.minimum = v.maximum == 0 ? 0 : static_cast<uint16_t>(v.maximum - 1);
    // After the step above this acts only when the maximum is 0: 7 and 0 become 0 and 0 there,
    // then 0 and 1 here.
    if (v.maximum <= v.minimum) v.maximum = static_cast<uint16_t>(v.minimum + 1);
    // The cap comes last and does not look at the minimum again, so 300 and 500 leave as 300 and
    // 256.
    if (v.maximum > 256) v.maximum = 256;
    return v;
}

void gradient_command(int) {
    if (!app::state().picture_open) return;
    ui::Dialog d;
    if (!ui::open_or_beep(d, ui::make_rect(48, 48, 260, 238))) return;
    const ui::Rect& r = d.rect;
    ui::StaticText title, separator, min_label, max_label;
    ui::create(d, title, r.left + 8, r.top + 10, ui::message(kMsgSetGradient));
    ui::create(d, separator, r.left + 8, r.top + 110, "-------------", ui::kDisabled);
    ui::create(d, min_label, r.left + 8, r.top + 130, ui::message(kMsgMinimum));
    ui::create(d, max_label, r.left + 8, r.top + 150, ui::message(kMsgMaximum));

    imageops::GradientSettings& s = g_settings;
    ui::CheckBox boxes[4];
    for (int i = 0; i < 4; ++i)
        ui::create(d, boxes[i], r.left + 8, r.top + 30 + 20 * i, kAngleLabels[i], s.angle == kAngles[i] ? 1 : 0);

    // The fields edit these strings in place, so they must live as long as the dialog runs.
    std::string min_text = print_level(s.minimum), max_text = print_level(s.maximum);
    ui::EditField min_field, max_field;
    ui::create(d, min_field, r.left + 80, r.top + 130, 5, min_text, digits_only);
    ui::create(d, max_field, r.left + 80, r.top + 150, 5, max_text, digits_only);

    ui::PushButton ok;
    ui::create_ok_cancel(d, ok);

    ui::run_dialog(d, [&](uint16_t flags, ui::Point p) {
        if (flags & ui::kHitCheckBox) {
            ui::CheckBox* c = ui::find_check_box(d, p);
            if (!c) return ui::Step::Beep;
            ui::press_check_box(*c);
            // The four boxes are one radio group.
            for (ui::CheckBox& b : boxes) {
                if (!b.state) continue;
                b.state = 0;
                ui::draw(b);
            }
            c->state = 1;
            ui::draw(*c);
            // The box's position in the array is the index of its angle.
            s.angle = kAngles[c - boxes];
            return ui::Step::Continue;
        }
        if (flags & ui::kHitEditField) {
            if (ui::EditField* e = ui::find_edit_field(d, p)) ui::activate_edit_field(*e);
            const Levels v = correct_levels({parse_level(min_text), parse_level(max_text)});
            min_text = print_level(v.minimum);
            max_text = print_level(v.maximum);
            // A corrected text can be shorter than the typed one: when 1000 becomes 256, a cursor
            // at 4 has to move back to 3.
            for (ui::EditField* f : {&min_field, &max_field})
                f->cursor = std::min(f->cursor, static_cast<int>(f->text->size()));
            ui::draw(min_field);
            ui::draw(max_field);
            return ui::Step::Continue;
        }
        if (flags & ui::kHitPushButton) {
            ui::PushButton* b = ui::find_push_button(d, p);
            ui::press_button(b);
            return b == &ok ? ui::Step::Close : ui::Step::Continue;
        }
        return ui::Step::Beep;
    });
    d.close();
    // What the fields hold now, corrected or not.
    s.minimum = parse_level(min_text);
    // Typing after the last press in a field arrives here unchecked, so a maximum of 500 can be
    // stored.
    s.maximum = parse_level(max_text);
}

}  // namespace tools
