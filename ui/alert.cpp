#include "ui/alert.h"

#include "canvas/image_block.h"
#include "canvas/screen.h"
#include "platform/machine.h"
#include "ui/input.h"
#include "ui/messages.h"

namespace ui {
namespace {

constexpr canvas::Rect kBox{48, 70, 350, 145};
constexpr int kTextX = kBox.x1 + 48;
constexpr int kTextY = kBox.y1 + 20;
// The "Ok" push button: its label at (left + 8, bottom - 23) inside a frame.
constexpr canvas::Rect kOk{kBox.x1 + 8, kBox.y2 - 23, kBox.x1 + 8 + 63, kBox.y2 - 23 + 15};

bool inside(const canvas::Rect& r, Point p) {
    return p.x >= r.x1 && p.x <= r.x2 && p.y >= r.y1 && p.y <= r.y2;
}

void draw_box(std::string_view text) {
    platform::Machine& m = platform::machine();
    const PointerHidden hidden;
    m.gfx.setfillstyle(platform::SOLID_FILL, 1);
    m.gfx.bar(kBox.x1, kBox.y1, kBox.x2, kBox.y2);
    m.gfx.setcolor(0);
    m.gfx.rectangle(kBox.x1, kBox.y1, kBox.x2, kBox.y2);
    m.gfx.rectangle(kBox.x1 + 2, kBox.y1 + 2, kBox.x2 - 2, kBox.y2 - 2);
    m.gfx.rectangle(kOk.x1, kOk.y1, kOk.x2, kOk.y2);
    const std::string_view ok = message(kMsgOk);
    const int label_x = (kOk.x1 + kOk.x2 + 1) / 2 - 4 * static_cast<int>(ok.size());
    canvas::draw_text(m.display, label_x & ~7, kOk.y1 + 4, ok, canvas::kTextNormal);
    canvas::draw_text(m.display, kTextX, kTextY, text, canvas::kTextNormal);
    m.gfx.setcolor(m.gfx.getmaxcolor());
}

}  // namespace

void alert(std::string_view text) {
    platform::Machine& m = platform::machine();
    arrow_pointer();
    std::optional<canvas::ImageBlock> saved;
    {
        const PointerHidden hidden;
        saved = canvas::save_area(m.display, {kBox.x1, kBox.y1, kBox.x2, kBox.y2 + 1});
    }
    if (!saved) {
        error_beep();
        return;
    }
    draw_box(text);
    for (;;) {
        if (key_waiting()) {
            if (read_key() == kKeyEnter) break;
            continue;
        }
        Point p;
        if (poll_mouse(p) == 0) continue;
        if (inside(kOk, p)) {
            while (read_buttons() != 0) {
            }
            break;
        }
        error_beep();
    }
    const PointerHidden hidden;
    canvas::restore_area(m.display, kBox.x1, kBox.y1, *saved);
}

void report_error(uint16_t code) { alert(message(error_message_number(code))); }

}  // namespace ui
