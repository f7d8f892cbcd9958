#include "imageops/gradient.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/state.h"
#include "platform/heap.h"
#include "ui/dialog.h"
#include "ui/messages.h"

namespace imageops {
namespace {

GradientSettings g_settings;

constexpr int kMsgSetGradient = 59, kMsgMinimum = 60, kMsgMaximum = 61;
constexpr uint16_t kAngles[4] = {0, 90, 180, 270};
constexpr std::string_view kAngleLabels[4] = {"0 degrees", "90 degrees", "180 degrees", "270 degrees"};

// M(2n) = [[4 M(n), 4 M(n) + 2], [4 M(n) + 3, 4 M(n) + 1]] from M(1) = [0].
constexpr std::array<uint8_t, 64> make_bayer() {
    std::array<uint8_t, 64> m{};
    for (int n = 1; n < 8; n *= 2) {
        std::array<uint8_t, 64> next{};
        constexpr int kAdd[2][2] = {{0, 2}, {3, 1}};
        for (int r = 0; r < 2 * n; ++r)
            for (int c = 0; c < 2 * n; ++c)
                next[static_cast<size_t>(r * 8 + c)] = static_cast<uint8_t>(
                    4 * m[static_cast<size_t>((r % n) * 8 + c % n)] + kAdd[r / n][c / n]);
        m = next;
    }
    return m;
}
constexpr std::array<uint8_t, 64> kThresholds = make_bayer();

uint16_t digits_only(uint16_t key) { return key >= '0' && key <= '9' ? key : 0; }

std::string print_level(uint16_t v) { return std::to_string(v); }  // "%u"

}  // namespace

GradientSettings& gradient_settings() { return g_settings; }
void reset_gradient_settings() { g_settings = GradientSettings{}; }
const std::array<uint8_t, 64>& dither_thresholds() { return kThresholds; }

std::optional<canvas::ImageBlock> make_gradient(canvas::Rect r) {
    const int w = r.x2 - r.x1, h = r.y2 - r.y1;
    if (w < 1 || h < 1) return std::nullopt;
    const size_t stride = static_cast<size_t>((w + 7) / 8);
    // Image blocks live in host memory; the heap is charged for this one
    // while it is built, so a short heap refuses the gradient.
    const auto charge = platform::HeapBlock::allocate(stride * static_cast<size_t>(h) + canvas::kBlockHeaderBytes);
    if (!charge) return std::nullopt;
    std::optional<canvas::ImageBlock> block = canvas::ImageBlock::create(w, h, 0x00);
    if (!block) return std::nullopt;

    const GradientSettings& s = g_settings;
    const bool across = s.angle == 0 || s.angle == 180;  // the ramp runs along x
    const int n = across ? w : h;
    auto ramp_block = platform::HeapBlock::allocate(static_cast<size_t>(n));
    if (!ramp_block) return std::nullopt;
    uint8_t* ramp = ramp_block->data();
    double d = static_cast<int16_t>(s.minimum);
    const double step = static_cast<double>(static_cast<int16_t>(s.maximum - s.minimum)) / n;
    for (int e = 0; e < n; ++e) {
        ramp[e] = static_cast<uint8_t>(static_cast<int32_t>(d) & 0xFF);  // truncated toward zero
        d += step;
    }

    // Where the threshold passes, angles 0 and 270 show white, 90 and 180 black.
    const bool white_on_pass = s.angle == 0 || s.angle == 270;
    uint8_t* data = block->data().data();
    const auto plot = [&](int x, int y, int level) {
        const bool pass = kThresholds[static_cast<size_t>((x & 7) * 8 + (y & 7))] < level;
        const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
        uint8_t& b = data[static_cast<size_t>(y) * stride + static_cast<size_t>(x >> 3)];
        b = pass == white_on_pass ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
    };
    if (across) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) plot(x, y, ramp[x] / 4);
    } else {
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) plot(x, y, ramp[y] / 4);
    }
    return block;
}

uint16_t parse_level(std::string_view text) {
    const std::string s(text);
    return static_cast<uint16_t>(std::strtol(s.c_str(), nullptr, 10) & 0xFFFF);
}

Levels correct_levels(Levels v) {
    // With a maximum of 0, "one below the maximum" would wrap to 65535 and
    // the pair would read 65535 and 0; 0 and 1 is the nearest sound pair.
    if (v.minimum >= v.maximum) v.minimum = v.maximum == 0 ? 0 : static_cast<uint16_t>(v.maximum - 1);
    if (v.maximum <= v.minimum) v.maximum = static_cast<uint16_t>(v.minimum + 1);
    if (v.maximum > 256) v.maximum = 256;
    return v;
}

void gradient_command(int) {
    if (!app::state().picture_open) return;
    ui::Dialog d;
    if (!d.open(ui::make_rect(48, 48, 260, 238))) {
        ui::error_beep();
        return;
    }
    const ui::Rect& r = d.rect;
    ui::StaticText title, separator, min_label, max_label;
    ui::create(d, title, r.left + 8, r.top + 10, ui::message(kMsgSetGradient));
    ui::create(d, separator, r.left + 8, r.top + 110, "-------------", ui::kDisabled);
    ui::create(d, min_label, r.left + 8, r.top + 130, ui::message(kMsgMinimum));
    ui::create(d, max_label, r.left + 8, r.top + 150, ui::message(kMsgMaximum));

    GradientSettings& s = g_settings;
    ui::CheckBox boxes[4];
    for (int i = 0; i < 4; ++i)
        ui::create(d, boxes[i], r.left + 8, r.top + 30 + 20 * i, kAngleLabels[i], s.angle == kAngles[i] ? 1 : 0);

    std::string min_text = print_level(s.minimum), max_text = print_level(s.maximum);
    ui::EditField min_field, max_field;
    ui::create(d, min_field, r.left + 80, r.top + 130, 5, min_text, digits_only);
    ui::create(d, max_field, r.left + 80, r.top + 150, 5, max_text, digits_only);

    ui::PushButton ok;
    ok.rect = ui::label_rect(ui::message(ui::kMsgOk), r.left + 8, r.bottom - 23);
    ui::create(d, ok, ui::message(ui::kMsgOk));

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
            s.angle = kAngles[c - boxes];
            return ui::Step::Continue;
        }
        if (flags & ui::kHitEditField) {
            if (ui::EditField* e = ui::find_edit_field(d, p)) ui::activate_edit_field(*e);
            const Levels v = correct_levels({parse_level(min_text), parse_level(max_text)});
            min_text = print_level(v.minimum);
            max_text = print_level(v.maximum);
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
    s.maximum = parse_level(max_text);
}

}  // namespace imageops
