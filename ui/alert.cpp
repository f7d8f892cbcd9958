/*
 * Both boxes work the same way: open_box opens the dialog and draws its controls, then run_dialog
 * keeps control until a button closes it. The controls are locals of the calling function because
 * the dialog's chain holds only pointers to them, so they must live until the loop ends.
 * report_error goes through alert with the text looked up for the code.
 */
#include "ui/alert.h"

#include "ui/dialog.h"
#include "ui/messages.h"
#include "ui/pictures.h"

namespace ui {
namespace {

// The box with its picture, its buttons and its lines; false when it cannot open.
bool open_box(Dialog& d, IconButton& picture, PushButton& ok, PushButton* cancel,
              std::string_view line1, std::string_view line2, StaticText& t1, StaticText& t2) {
    // A command may have put up the busy pointer before it reports an error, so the arrow is
    // restored before the box asks for a press.
    arrow_pointer();
    const Rect r = make_rect(kAlertLeft, kAlertTop, kAlertRight, kAlertBottom);
    if (!open_or_beep(d, r)) return false;
    create(d, picture, r.left + 8, r.top + 10, alert_picture(), 0, nullptr, kDisabled);
    create_ok_cancel(d, ok, cancel);
    create(d, t1, r.left + 48, r.top + 20, line1);
    if (!line2.empty()) create(d, t2, r.left + 48, r.top + 30, line2);
    return true;
}

}  // namespace

bool alert(std::string_view text) {
    Dialog d;
    IconButton picture;
    PushButton ok;
    StaticText t1, t2;
    if (!open_box(d, picture, ok, nullptr, text, {}, t1, t2)) return false;
    run_dialog(d, [&](uint16_t flags, Point p) {
        if (!(flags & kHitPushButton)) return Step::Beep;
        PushButton* b = find_push_button(d, p);
        press_button(b);
        return b == &ok ? Step::Close : Step::Continue;
    });
    return true;
}

bool confirm(std::string_view line1, std::string_view line2) {
    Dialog d;
    IconButton picture;
    PushButton ok, cancel;
    StaticText t1, t2;
    if (!open_box(d, picture, ok, &cancel, line1, line2, t1, t2)) return false;
    bool result = false;
    run_dialog(d, [&](uint16_t flags, Point p) {
        if (!(flags & kHitPushButton)) return Step::Beep;
        return press_ok_or_cancel(d, p, ok, cancel, result);
    });
    return result;
}

bool report_error(uint16_t code) { return alert(message(error_message_number(code))); }

}  // namespace ui
