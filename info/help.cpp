/*
 * Shows help pages by recursion: following a link calls show_page again for the target, so the
 * call stack is the history that Previous walks back. Each level holds its own page in its own
 * heap block, while one Viewer, with its window and buttons, is shared by them all. A level's
 * result tells its caller how far to unwind: Previous ends one level, Index ends all down to page
 * 0, and Done ends them all. After a nested call the caller therefore has to redraw its page and
 * set the shared buttons again.
 */
#include "info/help.h"

#include <string>

#include "info/help_page.h"
#include "platform/heap.h"
#include "platform/machine.h"
#include "state/state.h"
#include "ui/alert.h"
#include "ui/dialog.h"
#include "ui/input.h"
#include "ui/messages.h"

namespace info {
namespace {

enum : uint8_t { kMsgPrevious = 11, kMsgHelpUnreadable = 103, kMsgHelp = 104, kMsgIndex = 105, kMsgDone = 106 };

struct Viewer {
    ui::Dialog d;
    ui::PushButton done, previous, index;
    ui::StaticText title;
    ui::Rect area = ui::make_rect(kHelpAreaLeft, kHelpAreaTop, kHelpAreaRight, kHelpAreaBottom);
};

void wait_for_release() {
    while (ui::read_buttons() != 0) {
    }
}

// With strict comparisons a cleared rectangle (0, 0, 0, 0) contains no point, so a link that was
// not drawn cannot be hit.
bool strictly_inside(const HelpPage::LinkRect& r, ui::Point p) {
    return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom;
}

// Previous and Index lead somewhere only below the index.
void set_chain_buttons(Viewer& v, int16_t n) {
    v.previous.mask = v.index.mask = n != 0 ? ui::kEnabled : ui::kDisabled;
    ui::draw(v.previous);
    ui::draw(v.index);
}

void draw_page(const Viewer& v, HelpPage& page) {
    const ui::PointerHidden hidden;
    ui::fill_white(v.area);
    // Only links drawn now may be pressed: what the file held in the
    // rectangles, or an earlier drawing left there, is cleared first.
    for (size_t k = 0; k < page.link_count; ++k) page.set_rect(k, {});
    for (const PlacedWord& w : lay_out_page(page.text(), page.link_count).words) {
        // Text is inset 8 pixels: with the area's left edge at 16, column 4 starts at 16 + 8 + 32
        // = 56.
        const int x = v.area.left + 8 + 8 * w.column;
        const int y = v.area.top + kHelpLinePitch * w.line;
        ui::draw_text(x, y, w.text);
        if (!w.link) continue;
        const int right = x + 8 * static_cast<int>(w.text.size());
        if (w.entry)
            page.set_rect(*w.entry, {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(right),
                                     static_cast<int16_t>(y + 8)});
        ui::draw_line(x, y + 8, right, y + 8, 0);
    }
}

int show_page(Viewer& v, int16_t n) {
    app::AppState& s = app::state();
    ui::busy_pointer();
    // Widened through int32_t to keep the sign, in the same form HelpPage::target gives: -1
    // becomes 4294967295.
    const uint32_t number = static_cast<uint32_t>(static_cast<int32_t>(n));
    std::optional<std::vector<uint8_t>> entry;
    if (s.resource_file) entry = s.resource_file->load_entry("HELP", number);
    std::optional<platform::HeapBlock> block;
    if (entry) block = platform::HeapBlock::allocate(entry->size());
    ui::arrow_pointer();
    // A missing or damaged page says so; only a page that did not fit the
    // heap is the memory's fault.
    if (!entry) {
        ui::alert(ui::message(kMsgHelpUnreadable));
        return kHelpFailed;
    }
    if (!block) {
        ui::report_error(ui::kErrAllocatingMemory);
        return kHelpFailed;
    }
    std::copy(entry->begin(), entry->end(), block->data());
    // Frees the loaded copy before any link is followed, so that each open level keeps its page
    // only once.
    entry.reset();
    // The page is a view into block and stores its link rectangles there, so block must live as
    // long as page does.
    std::optional<HelpPage> page = parse_help_page(block->span());
    if (!page) {
        ui::alert(ui::message(kMsgHelpUnreadable));
        return kHelpFailed;
    }

    set_chain_buttons(v, n);
    bool due = true;
    int result = 0;
    while (result == 0) {
        if (due) {
            draw_page(v, *page);
            due = false;
        }
        ui::dialog_keys(v.d);
        ui::Point p;
        if (ui::poll_mouse(p) == 0) continue;
        const uint16_t flags = ui::hit_test(p, v.d);
        if (flags & ui::kHitPushButton) {
            ui::PushButton* b = ui::find_push_button(v.d, p);
            ui::press_button(b);  // a grey button only beeps
            if (b == &v.done) result = kHelpDone;
            // b still points at the button when it is grey, so without the test of n a press on
            // page 0 would end the viewer.
            if (n != 0 && b == &v.previous) result = kHelpPrevious;
            if (n != 0 && b == &v.index) result = kHelpIndex;
        } else if (p.x > v.area.left && p.x < v.area.right && p.y > v.area.top && p.y < v.area.bottom) {
            for (size_t k = 0; k < page->link_count; ++k) {
                if (!strictly_inside(page->rect(k), p)) continue;
                // Otherwise the press still held down would be read again by the new page's loop.
                wait_for_release();
                const int r = show_page(v, static_cast<int16_t>(page->target(k)));
                // Set whatever the result, since the nested page has drawn over this one. After
                // Previous or a failure, result stays 0 and this page carries on.
                due = true;
                if (r == kHelpDone) result = kHelpDone;
                // Page 0 does not pass Index on: it is where the unwinding stops.
                if (r == kHelpIndex && n != 0) result = kHelpIndex;
                set_chain_buttons(v, n);
                break;
            }
        } else {
            ui::error_beep();
        }
    }
    return result;
}

}  // namespace

void help_command(int) {
    Viewer v;
    if (!v.d.open(ui::make_rect(kHelpLeft, kHelpTop, kHelpRight, kHelpBottom))) {
        ui::error_beep();
        return;
    }
    const ui::Rect& r = v.d.rect;
    const int y = r.bottom - 23;
    // The buttons are laid out from left to right, each from the right edge of the one before, so
    // the order of these steps matters.
    v.done.rect = ui::label_rect(ui::message(kMsgDone), r.left + 8, y);
    ui::create(v.d, v.done, ui::message(kMsgDone));
    v.previous.rect = ui::label_rect(ui::message(kMsgPrevious), v.done.rect.right + 8, y);
    ui::create(v.d, v.previous, ui::message(kMsgPrevious));
    v.index.rect = ui::label_rect(ui::message(kMsgIndex), v.previous.rect.right + 8, y);
    ui::create(v.d, v.index, ui::message(kMsgIndex));
    ui::create(v.d, v.title, r.left + 16, r.top + 10, ui::message(kMsgHelp));
    {
        platform::Graphics& g = platform::machine().gfx;
        const ui::PointerHidden hidden;
        const ui::ToolkitPen pen;
        // The frame lies outside v.area, so the white fill in draw_page leaves it alone and it is
        // drawn only once.
        g.rectangle(v.area.left - 2, v.area.top - 2, v.area.right + 1, v.area.bottom + 1);
    }
    // The result is not needed: Done and a page 0 that cannot be shown both end the viewer.
    show_page(v, 0);
}

}  // namespace info
