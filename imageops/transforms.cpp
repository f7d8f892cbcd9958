#include "imageops/transforms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/state.h"
#include "platform/heap.h"
#include "platform/machine.h"
#include "tools/selection.h"
#include "ui/alert.h"
#include "ui/dialog.h"
#include "ui/input.h"
#include "ui/messages.h"

namespace imageops {
namespace {

constexpr int kMsgSetScaleFactor = 55, kMsgHorizontal = 45, kMsgVertical = 46, kMsgAnamorphic = 56,
              kMsgBadValue = 57, kMsgScaleAreaTooLarge = 58;
constexpr int kRotate90Item = 8, kRotate180Item = 9, kRotate270Item = 10;

uint8_t u8(unsigned v) { return static_cast<uint8_t>(v & 0xFF); }
size_t uz(int v) { return static_cast<size_t>(v); }

constexpr std::array<uint8_t, 256> make_reversed() {
    std::array<uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned r = 0;
        for (int b = 0; b < 8; ++b) r |= ((v >> b) & 1u) << (7 - b);
        t[v] = static_cast<uint8_t>(r);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kReversed = make_reversed();

// The bits of a row's last byte that are pixels.
uint8_t last_byte_pixels(int width) { return u8(0xFFu << ((8 - width % 8) % 8)); }

// dst = src mirrored over `width` pixels, a byte at a time: the bytes are
// reversed and bit-reversed, which puts the fill bits first, then the row is
// shifted left over them. The fill bits of dst come out clear.
void mirror_row(std::span<const uint8_t> src, std::span<uint8_t> dst, int width) {
    const size_t n = src.size();
    if (n == 0 || dst.size() < n) return;
    std::vector<uint8_t> t(n);
    for (size_t j = 0; j < n; ++j) {
        uint8_t b = src[n - 1 - j];
        if (j == 0) b = u8(b & last_byte_pixels(width));
        t[j] = kReversed[b];
    }
    const unsigned s = static_cast<unsigned>((8 - width % 8) % 8);
    for (size_t j = 0; j < n; ++j) {
        const unsigned next = j + 1 < n ? t[j + 1] : 0u;
        dst[j] = s == 0 ? t[j] : u8((unsigned{t[j]} << s) | (next >> (8 - s)));
    }
}

size_t block_bytes(int width, int height) {
    return uz((width + 7) / 8) * uz(height) + canvas::kBlockHeaderBytes;
}

// --- The selection on screen ---

// Marquee off, the image put at the rectangle's corner (laid over what shows
// with AND when the Ctrl variant is asked for and Ctrl is down), marquee on.
void selection_redraw(bool ctrl_variant) {
    tools::Selection& s = tools::selection();
    if (!s.image) return;
    const ui::PointerHidden hidden;
    tools::draw_marquee(s.rect);
    const bool laid_over = ctrl_variant && (ui::shift_state() & ui::kCtrl) != 0;
    canvas::put(platform::machine().display, s.rect.x1, s.rect.y1, *s.image,
                laid_over ? canvas::RasterOp::And : canvas::RasterOp::Copy);
    tools::draw_marquee(s.rect);
}

// Moves a w x h result at the selection's corner left and up until it ends
// inside the picture window. False when it then starts left of or above the
// window, or on its left or top edge too unless `edge_allowed`.
bool place_result(int w, int h, bool edge_allowed, int& x, int& y) {
    const canvas::PictureWindow& pw = app::state().window;
    const int right = pw.left + pw.width - 1, bottom = pw.top + pw.height - 1;
    const tools::Selection& s = tools::selection();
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
    tools::Selection& s = tools::selection();
    tools::draw_marquee(s.rect);
    if (s.background) {
        const ui::PointerHidden hidden;
        canvas::put(platform::machine().display, s.origin.x, s.origin.y, *s.background, canvas::RasterOp::Copy);
    }
    s.image.reset();
    s.background.reset();
    s.active = false;
    const canvas::Rect r{x, y, x + block.width(), y + block.height()};
    if (!tools::create_selection(std::move(block), r)) {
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
    tools::Selection& s = tools::selection();
    if (!s.image) return;
    const auto charge = charge_result(s.image->bytes.size());
    if (!charge) return;
    ui::busy_pointer();
    *s.image = filter(*s.image);
    selection_redraw(false);
    ui::arrow_pointer();
}

canvas::ImageBlock smudge_with_machine(const canvas::ImageBlock& b) { return smudge(b, platform::random_next); }

uint16_t factor_chars(uint16_t key) { return (key >= '0' && key <= '9') || key == '.' ? key : 0; }

bool has_rotatable_selection() {
    const tools::Selection& s = tools::selection();
    return app::state().picture_open && s.active && s.image;
}

}  // namespace

// --- Block operations -----------------------------------------------------------------------

void invert(canvas::ImageBlock& b) { canvas::invert_block(b); }

void flip_vertical(canvas::ImageBlock& b) {
    const int h = b.height();
    for (int i = 0; i < h / 2; ++i) {
        auto top = b.row(i), bottom = b.row(h - 1 - i);
        std::swap_ranges(top.begin(), top.end(), bottom.begin());
    }
}

void flip_horizontal(canvas::ImageBlock& b) {
    const int w = b.width();
    std::vector<uint8_t> t(uz(b.stride()));
    for (int y = 0; y < b.height(); ++y) {
        auto r = b.row(y);
        mirror_row(r, t, w);
        std::copy(t.begin(), t.end(), r.begin());
    }
}

size_t rotated_size(const canvas::ImageBlock& b, int degrees) {
    return degrees == 180 ? block_bytes(b.width(), b.height()) : block_bytes(b.height(), b.width());
}

std::optional<canvas::ImageBlock> rotate(const canvas::ImageBlock& b, int degrees) {
    const int w = b.width(), h = b.height();
    if (w < 1 || h < 1) return std::nullopt;
    if (degrees == 180) {
        auto out = canvas::ImageBlock::create(w, h, 0x00);
        if (!out) return std::nullopt;
        for (int r = 0; r < h; ++r) mirror_row(b.row(r), out->row(h - 1 - r), w);
        return out;
    }
    if (degrees != 90 && degrees != 270) return std::nullopt;
    auto out = canvas::ImageBlock::create(h, w, 0x00);
    if (!out) return std::nullopt;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!b.pixel(x, y)) continue;
            if (degrees == 90)
                out->set_pixel(y, w - 1 - x, true);  // the top row becomes the left column, bottom up
            else
                out->set_pixel(h - 1 - y, x, true);  // the top row becomes the right column, top down
        }
    return out;
}

int scaled_length(int n, double factor) {
    const double p = n * factor;
    // The product's rounding error, exactly: an integral p reached from
    // below is one less once truncated.
    const double error = std::fma(static_cast<double>(n), factor, -p);
    double t = std::trunc(p);
    if (t == p && error < 0) t -= 1;
    if (t == p && error > 0 && p < 0) t += 1;
    return static_cast<int>(t);
}

std::vector<uint16_t> sample_map(int count, double step, int source_length) {
    std::vector<uint16_t> map(uz(std::max(count, 0)));
    const auto last = static_cast<double>(std::max(source_length - 1, 0));
    double a = 0.0;
    for (uint16_t& m : map) {
        m = static_cast<uint16_t>(std::min(std::trunc(a), last));
        a += step;
    }
    return map;
}

std::optional<canvas::ImageBlock> scale(const canvas::ImageBlock& b, int new_width, int new_height, double sx,
                                        double sy) {
    if (new_width < 1 || new_height < 1 || b.width() < 1 || b.height() < 1) return std::nullopt;
    auto out = canvas::ImageBlock::create(new_width, new_height, 0x00);
    if (!out) return std::nullopt;
    const std::vector<uint16_t> columns = sample_map(new_width, 1.0 / sx, b.width());
    const std::vector<uint16_t> rows = sample_map(new_height, 1.0 / sy, b.height());
    for (int r = 0; r < new_height; ++r) {
        const auto src = b.row(rows[uz(r)]);
        auto dst = out->row(r);
        for (size_t i = 0; i < columns.size(); ++i) {
            const unsigned c = columns[i];
            if (src[c >> 3] & (0x80u >> (c & 7))) dst[i >> 3] = u8(dst[i >> 3] | (0x80u >> (i & 7)));
        }
    }
    return out;
}

canvas::ImageBlock fatten(const canvas::ImageBlock& b) {
    canvas::ImageBlock out{b.bytes};
    const int w = b.width(), h = b.height();
    const size_t n = uz(b.stride());
    if (n == 0) return out;
    const auto fill = u8(~unsigned{last_byte_pixels(w)});
    std::vector<uint8_t> v(n);
    for (int y = 0; y < h; ++y) {
        // White stays only where the three rows (those inside) are all white...
        std::fill(v.begin(), v.end(), uint8_t{0xFF});
        for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, h - 1); ++yy) {
            const auto r = b.row(yy);
            for (size_t j = 0; j < n; ++j) v[j] &= r[j];
        }
        v[n - 1] |= fill;  // fill bits are no pixels: white
        // ...and the pixels left and right of it too (white beyond the sides).
        auto dst = out.row(y);
        for (size_t j = 0; j < n; ++j) {
            const unsigned left = j > 0 ? v[j - 1] : 0xFFu, right = j + 1 < n ? v[j + 1] : 0xFFu;
            const unsigned c = v[j];
            dst[j] = u8(c & ((c << 1) | (right >> 7)) & ((c >> 1) | (left << 7)));
        }
        dst[n - 1] |= fill;
    }
    return out;
}

canvas::ImageBlock trace_edges(const canvas::ImageBlock& b) {
    canvas::ImageBlock out = fatten(b);
    for (int y = 0; y < b.height(); ++y) {
        const auto src = b.row(y);
        auto dst = out.row(y);
        for (size_t j = 0; j < dst.size(); ++j) dst[j] = u8(dst[j] | ~unsigned{src[j]});
    }
    return out;
}

canvas::ImageBlock smudge(const canvas::ImageBlock& b, int (*next_random)()) {
    canvas::ImageBlock out{b.bytes};
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const int dx = next_random() % 2 - 1;
            const int dy = next_random() % 2 - 1;
            const int tx = x + dx, ty = y + dy;
            if (tx >= 0 && ty >= 0) out.set_pixel(tx, ty, b.pixel(x, y));
        }
    return out;
}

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
    if (!d.open(ui::make_rect(56, 48, 288, 160))) {
        ui::error_beep();
        return 0;
    }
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
    ok.rect = ui::label_rect(ui::message(ui::kMsgOk), r.left + 8, r.bottom - 23);
    ui::create(d, ok, ui::message(ui::kMsgOk));
    cancel.rect = ui::label_rect(ui::message(ui::kMsgCancel), ok.rect.right + 8, r.bottom - 23);
    ui::create(d, cancel, ui::message(ui::kMsgCancel));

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
        if (flags & ui::kHitPushButton) {
            ui::PushButton* b = ui::find_push_button(d, p);
            ui::press_button(b);
            if (b == &ok) accepted = true;
            return b == &ok || b == &cancel ? ui::Step::Close : ui::Step::Continue;
        }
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
    tools::Selection& s = tools::selection();
    if (!s.image) return;
    invert(*s.image);
    selection_redraw(false);
}

void flip_vertical_command(int) {
    ui::busy_pointer();
    tools::Selection& s = tools::selection();
    if (s.image) {
        flip_vertical(*s.image);
        if (s.active) selection_redraw(false);
    }
    ui::arrow_pointer();
}

void flip_horizontal_command(int) {
    ui::busy_pointer();
    tools::Selection& s = tools::selection();
    if (s.image) {
        flip_horizontal(*s.image);
        if (s.active) selection_redraw(false);
    }
    ui::arrow_pointer();
}

void rotate_command(int item) {
    const int degrees = item == kRotate90Item ? 90 : item == kRotate180Item ? 180 : item == kRotate270Item ? 270 : 0;
    if (degrees == 0 || !has_rotatable_selection()) return;
    tools::Selection& s = tools::selection();
    if (degrees == 180) {
        ui::busy_pointer();
        if (const auto charge = charge_result(rotated_size(*s.image, 180))) {
            if (auto turned = rotate(*s.image, 180)) *s.image = std::move(*turned);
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
    if (const auto charge = charge_result(rotated_size(*s.image, degrees))) {
        turned = rotate(*s.image, degrees);
        if (!turned) ui::report_error(ui::kErrAllocatingMemory);
    }
    if (turned) replace_selection(std::move(*turned), x, y);
    ui::arrow_pointer();
}

void scale_command(int) {
    if (!has_rotatable_selection()) return;
    double sx = 1.0, sy = 1.0;
    if (!scale_factor_dialog(sx, sy)) return;
    tools::Selection& s = tools::selection();
    const int w = scaled_length(s.image->width(), sx), h = scaled_length(s.image->height(), sy);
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
    if (block_bytes(w, h) > canvas::kMaxBlockBytes) {
        ui::report_error(ui::kErrAreaTooLarge);
    } else if (const auto charge = platform::HeapBlock::allocate(block_bytes(w, h) + 2 * uz(w))) {
        scaled = scale(*s.image, w, h, sx, sy);  // the block and its column map
        if (!scaled) ui::report_error(ui::kErrAllocatingMemory);
    } else {
        ui::report_error(ui::kErrAllocatingMemory);
    }
    if (scaled) replace_selection(std::move(*scaled), x, y);
    ui::arrow_pointer();
}

void trace_edges_command(int) { filter_command(trace_edges); }
void fatten_command(int) { filter_command(fatten); }
void smudge_command(int) { filter_command(smudge_with_machine); }

}  // namespace imageops
