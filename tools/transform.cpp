#include "tools/transform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "imageops/transforms.h"
#include "platform/heap.h"
#include "platform/machine.h"
#include "state/state.h"
#include "tools/selection.h"
#include "ui/alert.h"
#include "ui/dialog.h"
#include "ui/input.h"
#include "ui/messages.h"

namespace tools {
namespace {

constexpr int kMsgSetScaleFactor = 55, kMsgHorizontal = 45, kMsgVertical = 46, kMsgAnamorphic = 56,
              kMsgBadValue = 57, kMsgScaleAreaTooLarge = 58;
constexpr int kRotate90Item = 8, kRotate180Item = 9, kRotate270Item = 10;

size_t uz(int v) { return static_cast<size_t>(v); }

// --- The selection on screen ---

// Marquee off, the image put at the rectangle's corner (laid over what shows
// with AND when the Ctrl variant is asked for and Ctrl is down), marquee on.
void selection_redraw(bool ctrl_variant) {
    Selection& s = selection();
    if (!s.image) return;
    const ui::PointerHidden hidden;
    draw_marquee(s.rect);
    const bool laid_over = ctrl_variant && (ui::shift_state() & ui::kCtrl) != 0;
    canvas::put(platform::machine().display, s.rect.x1, s.rect.y1, *s.image,
                laid_over ? canvas::RasterOp::And : canvas::RasterOp::Copy);
    draw_marquee(s.rect);
}

// Moves a w x h result at the selection's corner left and up until it ends
// inside the picture window. False when it then starts left of or above the
// window, or on its left or top edge too unless `edge_allowed`.
bool place_result(int w, int h, bool edge_allowed, int& x, int& y) {
    const canvas::PictureWindow& pw = app::state().window;
    const int right = pw.left + pw.width - 1, bottom = pw.top + pw.height - 1;
    const Selection& s = selection();
    x = s.rect.x1;
    y = s.rect.y1;
    if (static_cast<uint16_t>(x + w) >= static_cast<uint16_t>(right)) x = right - 1 - w;
    if (static_cast<uint16_t>(y + h) >= static_cast<uint16_t>(bottom)) y = bottom - 1 - h;
    if (edge_allowed) return x >= pw.left && y >= pw.top;
    return x > pw.left && y > pw.top;
}

// Ends the selection with its background back at the origin, and makes
// `block` the selection at (x, y), its rectangle one pixel wider and taller
// than the block, as a pasted one.
void replace_selection(canvas::ImageBlock block, int x, int y) {
    Selection& s = selection();
    draw_marquee(s.rect);
    if (s.background) {
        const ui::PointerHidden hidden;
        canvas::put(platform::machine().display, s.origin.x, s.origin.y, *s.background, canvas::RasterOp::Copy);
    }
    s.image.reset();
    s.background.reset();
    s.active = false;
    const canvas::Rect r{x, y, x + block.width(), y + block.height()};
    if (!create_selection(std::move(block), r)) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    selection_redraw(true);
}

// A result of `bytes` is refused above the block limit ("Area too large")
// and charged to the heap while it is built ("Error allocating memory").
std::optional<platform::HeapBlock> charge_result(size_t bytes) {
    if (bytes > canvas::kMaxBlockBytes) {
        ui::report_error(ui::kErrAreaTooLarge);
        return std::nullopt;
    }
    auto charge = platform::HeapBlock::allocate(bytes);
    if (!charge) ui::report_error(ui::kErrAllocatingMemory);
    return charge;
}

// The frame of the three filters: the result block is built, copied over the
// image and shown without the Ctrl variant.
void filter_command(canvas::ImageBlock (*filter)(const canvas::ImageBlock&)) {
    Selection& s = selection();
    if (!s.image) return;
    const auto charge = charge_result(s.image->bytes.size());
    if (!charge) return;
    ui::busy_pointer();
    *s.image = filter(*s.image);
    selection_redraw(false);
    ui::arrow_pointer();
}

// The frame of the two flips: in place, shown without the Ctrl variant.
void flip_command(void (*flip)(canvas::ImageBlock&)) {
    ui::busy_pointer();
    Selection& s = selection();
    if (s.image) {
        flip(*s.image);
        if (s.active) selection_redraw(false);
    }
    ui::arrow_pointer();
}

canvas::ImageBlock smudge_with_machine(const canvas::ImageBlock& b) { return imageops::smudge(b, platform::random_next); }

uint16_t factor_chars(uint16_t key) { return (key >= '0' && key <= '9') || key == '.' ? key : 0; }

bool has_rotatable_selection() {
    const Selection& s = selection();
    return app::state().picture_open && s.active && s.image;
}


}  // namespace

// --- The "Set scale factor" dialog ----------------------------------------------------------

double parse_factor(std::string_view text) {
    const std::string s(text);
    return std::strtod(s.c_str(), nullptr);
}

std::string print_factor(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%3.1f", v);
    return buf;
}

bool factor_in_range(double v) { return v >= 0.1 && v <= 10.0; }

int scale_factor_dialog(double& horizontal, double& vertical) {
    ui::Dialog d;
    if (!ui::open_or_beep(d, ui::make_rect(56, 48, 288, 160))) return 0;
    const ui::Rect& r = d.rect;
    ui::StaticText title, h_label, v_label;
    ui::create(d, title, r.left + 8, r.top + 10, ui::message(kMsgSetScaleFactor));
    ui::create(d, h_label, r.left + 80, r.top + 30, ui::message(kMsgHorizontal));
    ui::create(d, v_label, r.left + 80, r.top + 50, ui::message(kMsgVertical));
    ui::CheckBox anamorphic;
    ui::create(d, anamorphic, r.left + 8, r.top + 70, ui::message(kMsgAnamorphic), 0);

    std::string h_text = print_factor(horizontal), v_text = print_factor(vertical);
    ui::EditField h_field, v_field;
    ui::create(d, h_field, r.left + 8, r.top + 30, 7, h_text, factor_chars);
    ui::create(d, v_field, r.left + 8, r.top + 50, 7, v_text, factor_chars);

    ui::PushButton ok, cancel;
    ui::create_ok_cancel(d, ok, &cancel);

    bool accepted = false;
    ui::run_dialog(d, [&](uint16_t flags, ui::Point p) {
        if (flags & ui::kHitEditField) {
            ui::EditField* e = ui::find_edit_field(d, p);
            if (!e) return ui::Step::Beep;
            ui::activate_edit_field(*e);
            // Not anamorphic: the pressed field's value becomes both factors.
            if (!anamorphic.state) {
                const double v = parse_factor(*e->text);
                horizontal = vertical = v;
                h_text = print_factor(v);
                v_text = print_factor(v);
                for (ui::EditField* f : {&h_field, &v_field})
                    f->cursor = std::min(f->cursor, static_cast<int>(f->text->size()));
            }
            ui::draw(h_field);
            ui::draw(v_field);
            return ui::Step::Continue;
        }
        if (flags & ui::kHitCheckBox) {
            ui::CheckBox* c = ui::find_check_box(d, p);
            if (!c) return ui::Step::Beep;
            ui::press_check_box(*c);
            c->state = c->state ? 0 : 1;
            ui::draw(*c);
            return ui::Step::Continue;
        }
        if (flags & ui::kHitPushButton) return ui::press_ok_or_cancel(d, p, ok, cancel, accepted);
        return ui::Step::Beep;
    });
    if (accepted) {
        for (auto [text, factor] : {std::pair{&h_text, &horizontal}, std::pair{&v_text, &vertical}}) {
            *factor = parse_factor(*text);
            if (factor_in_range(*factor)) continue;
            ui::alert(ui::message(kMsgBadValue));
            *factor = 1.0;
            accepted = false;
        }
    }
    d.close();
    return accepted ? 1 : 0;
}

// --- Edit-menu commands ---------------------------------------------------------------------

void invert_command(int) {
    Selection& s = selection();
    if (!s.image) return;
    imageops::invert(*s.image);
    selection_redraw(false);
}

void flip_vertical_command(int) { flip_command(imageops::flip_vertical); }
void flip_horizontal_command(int) { flip_command(imageops::flip_horizontal); }

void rotate_command(int item) {
    const int degrees = item == kRotate90Item ? 90 : item == kRotate180Item ? 180 : item == kRotate270Item ? 270 : 0;
    if (degrees == 0 || !has_rotatable_selection()) return;
    Selection& s = selection();
    if (degrees == 180) {
        ui::busy_pointer();
        if (const auto charge = charge_result(imageops::rotated_size(*s.image, 180))) {
            if (auto turned = imageops::rotate(*s.image, 180)) *s.image = std::move(*turned);
            selection_redraw(true);
        }
        ui::arrow_pointer();
        return;
    }
    int x = 0, y = 0;
    if (!place_result(s.image->height(), s.image->width(), true, x, y)) {
        ui::report_error(ui::kErrAreaTooLarge);
        return;
    }
    ui::busy_pointer();
    std::optional<canvas::ImageBlock> turned;
    if (const auto charge = charge_result(imageops::rotated_size(*s.image, degrees))) {
        turned = imageops::rotate(*s.image, degrees);
        if (!turned) ui::report_error(ui::kErrAllocatingMemory);
    }
    if (turned) replace_selection(std::move(*turned), x, y);
    ui::arrow_pointer();
}

void scale_command(int) {
    if (!has_rotatable_selection()) return;
    double sx = 1.0, sy = 1.0;
    if (!scale_factor_dialog(sx, sy)) return;
    Selection& s = selection();
    const int w = imageops::scaled_length(s.image->width(), sx), h = imageops::scaled_length(s.image->height(), sy);
    // A side truncated to nothing gives no selection; the old one is kept
    // rather than thrown away for it.
    if (w < 1 || h < 1) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    int x = 0, y = 0;
    if (!place_result(w, h, false, x, y)) {
        ui::alert(ui::message(kMsgScaleAreaTooLarge));
        return;
    }
    ui::busy_pointer();
    std::optional<canvas::ImageBlock> scaled;
    if (imageops::block_bytes(w, h) > canvas::kMaxBlockBytes) {
        ui::report_error(ui::kErrAreaTooLarge);
    } else if (const auto charge = platform::HeapBlock::allocate(imageops::block_bytes(w, h) + 2 * uz(w))) {
        scaled = imageops::scale(*s.image, w, h, sx, sy);  // the block and its column map
        if (!scaled) ui::report_error(ui::kErrAllocatingMemory);
    } else {
        ui::report_error(ui::kErrAllocatingMemory);
    }
    if (scaled) replace_selection(std::move(*scaled), x, y);
    ui::arrow_pointer();
}

void trace_edges_command(int) { filter_command(imageops::trace_edges); }
void fatten_command(int) { filter_command(imageops::fatten); }
void smudge_command(int) { filter_command(smudge_with_machine); }

}  // namespace tools
