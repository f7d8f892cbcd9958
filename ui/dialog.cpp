/*
 * Controls are built, drawn, hit-tested and driven by keys and mouse here. Each create fills in a
 * control owned by the caller, appends a pointer to it to the dialog's chain and draws it at once,
 * so controls must outlive their use there. Chain order counts, since Enter and Esc pick push
 * buttons by position. run_dialog loops over dialog_keys, poll_mouse and hit_test and hands the
 * flags to the caller's handler, which finds the control under the point and runs its press
 * behaviour.
 */
#include "ui/dialog.h"

#include <algorithm>
#include <array>

#include "platform/machine.h"
#include "ui/input.h"
#include "ui/menu_bar.h"
#include "ui/messages.h"
#include "ui/pictures.h"

namespace ui {
namespace {

// The scroll bar's track: a fine grey, white on black.
constexpr std::array<uint8_t, 8> kTrackPattern{0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC};
constexpr int kThumbSize = 16;
constexpr int kArrowFirstPause = 250, kArrowRepeatPause = 25;

int16_t s16(int v) { return static_cast<int16_t>(v); }
platform::Graphics& gfx() { return platform::machine().gfx; }
bool enabled(uint16_t mask) { return mask == kEnabled; }

Dialog g_main_window;

void wait_for_release() {
    while (read_buttons() != 0) {
    }
}

// Four black edges with the corner pixels left white.
void button_outline(const Rect& r) {
    draw_line(r.left + 1, r.top, r.right - 1, r.top, 0);
    draw_line(r.left + 1, r.bottom, r.right - 1, r.bottom, 0);
    draw_line(r.left, r.top + 1, r.left, r.bottom - 1, 0);
    draw_line(r.right, r.top + 1, r.right, r.bottom - 1, 0);
}

Rect inside(const Rect& r) { return make_rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1); }

void fill_track(const Rect& r) {
    const PointerHidden hidden;
    const ToolkitPen pen;
    gfx().setfillpattern(kTrackPattern, gfx().getmaxcolor());
    gfx().bar(r.left, r.top, r.right, r.bottom);
}

// The coordinate along the bar.
int along(const ScrollBar& s, Point p) { return s.vertical ? p.y : p.x; }
int track_start(const ScrollBar& s) { return s.vertical ? s.track.top : s.track.left; }
int track_end(const ScrollBar& s) { return s.vertical ? s.track.bottom : s.track.right; }
int thumb_start(const ScrollBar& s) { return s.vertical ? s.thumb.top : s.thumb.left; }

void place_thumb(ScrollBar& s, int start) {
    s.thumb = s.vertical ? make_rect(s.x, start, s.x + 15, start + kThumbSize)
                         : make_rect(start, s.y, start + kThumbSize, s.y + 15);
}

template <typename T>
T* find_of(const Dialog& d, Point p, bool (*hit)(const T&, Point)) {
    for (const Control& c : d.chain)
        if (auto* r = std::get_if<T*>(&c); r && hit(**r, p)) return *r;
    return nullptr;
}

size_t text_length(const EditField& e) { return e.text ? e.text->size() : 0; }

}  // namespace

// The chain is emptied before the window is opened, so a dialog object can be opened again without
// stale pointers, and a failed open leaves it with no controls.
bool Dialog::open(const Rect& r) {
    rect = r;
    chain.clear();
    return window.open(r);
}

bool open_or_beep(Dialog& d, const Rect& r) {
    if (d.open(r)) return true;
    error_beep();
    return false;
}

Dialog& main_window() { return g_main_window; }

void reset_main_window() {
    const platform::Machine& m = platform::machine();
    g_main_window.close();
    g_main_window.rect = make_rect(0, 0, m.gfx.getmaxx(), m.gfx.getmaxy());
    g_main_window.chain.clear();
    arrow_pointer();
    set_keyboard_filter(nullptr);
}

// --- Create and draw ---------------------------------------------------------------

void create(Dialog& d, PushButton& b, std::string_view label, uint16_t mask) {
    b.rect.left = s16(b.rect.left & ~7);
    b.rect.right = s16(b.rect.right & ~7);
    b.label = label;
    b.mask = mask;
    d.chain.emplace_back(&b);
    draw(b);
}

void create_ok_cancel(Dialog& d, PushButton& ok, PushButton* cancel) {
    const int y = d.rect.bottom - 23;
    ok.rect = label_rect(message(kMsgOk), d.rect.left + 8, y);
    create(d, ok, message(kMsgOk));
    if (!cancel) return;
    // Cancel is laid out from the right edge of Ok after create has rounded it down to a multiple
    // of 8, so Ok has to be created first. That order also makes Ok the button Enter presses, when
    // no push button came before it.
    cancel->rect = label_rect(message(kMsgCancel), ok.rect.right + 8, y);
    create(d, *cancel, message(kMsgCancel));
}

void draw(const PushButton& b) {
    fill_white(inside(b.rect));
    button_outline(b.rect);
    draw_text(b.rect.left + 8, b.rect.top + 4, b.label, b.mask);
}

// Only the address of the image is kept, so it must outlive the button. The rectangle takes its
// size from the image.
void create(Dialog& d, IconButton& b, int x, int y, const canvas::ImageBlock& image, uint8_t state,
            uint16_t (*action)(), uint16_t mask) {
    b.x = s16(x);
    b.y = s16(y);
    b.rect = make_rect(x, y, x + image.width(), y + image.height());
    b.state = state;
    b.mask = mask;
    b.image = &image;
    b.action = action;
    d.chain.emplace_back(&b);
    draw(b);
}

void draw(const IconButton& b) {
    if (!b.image) return;
    const bool inverse = b.mask == kDisabled || b.state == 0;
    put_image(b.x, b.y, *b.image, inverse ? canvas::RasterOp::Not : canvas::RasterOp::Copy);
}

void create(Dialog& d, StaticText& t, int x, int y, std::string_view text, uint16_t mask) {
    t = {s16(x), s16(y), text, mask};
    d.chain.emplace_back(&t);
    draw(t);
}

void draw(const StaticText& t) { draw_text(t.x, t.y, t.text, t.mask); }

void create(Dialog& d, TextBox& t, int x, int y, int capacity, std::string_view text, uint16_t mask) {
    t = {s16(x), s16(y), capacity, make_rect(x - 3, y - 3, x + 8 * capacity + 2, y + 10), text, mask};
    d.chain.emplace_back(&t);
    draw(t);
}

void draw(const TextBox& t) {
    framed_box(t.rect);
    draw_text(t.x, t.y, t.text, t.mask);
}

void create(Dialog& d, ListBox& l, int x, int y, int width, int rows, int count, int first,
            const std::vector<std::string>* items) {
    x &= ~7;
    l = {s16(x), s16(y), width, rows, count, first,
         make_rect(x - 2, y - 2, x + 8 * width + 18, y + 10 * rows + 2), items};
    d.chain.emplace_back(&l);
    draw(l);
}

void draw(const ListBox& l) {
    framed_box(l.rect);
    if (!l.items) return;
    // Three limits end the list: the visible rows, the given count and the real size of the
    // vector, so a count that is too high cannot index past the items.
    for (int r = 0; r < l.rows && l.first + r < l.count; ++r) {
        const size_t i = static_cast<size_t>(l.first + r);
        if (i >= l.items->size()) break;
        draw_text(l.x + 8, l.y + 10 * r + 2, (*l.items)[i]);
    }
}

void create(Dialog& d, ScrollBar& s, bool vertical, int x, int y, int length, int minimum, int maximum,
            int value, uint16_t mask) {
    s.vertical = vertical;
    s.x = s16(x);
    s.y = s16(y);
    s.length = s16(length);
    const int L = length;
    // The arrows take both ends and the track is what lies between: with length 148 at y = 0, a
    // vertical track runs from 15 to 133.
    if (vertical) {
        s.bar = make_rect(x, y, x + 15, y + L);
        s.first_arrow = make_rect(x, y, x + 15, y + 15);
        s.second_arrow = make_rect(x, y + L - 15, x + 15, y + L);
        s.track = make_rect(x, s.first_arrow.bottom, x + 15, s.second_arrow.top);
    } else {
        s.bar = make_rect(x, y, x + L, y + 15);
        s.first_arrow = make_rect(x, y, x + 15, y + 15);
        s.second_arrow = make_rect(x + L - 15, y, x + L, y + 15);
        s.track = make_rect(s.first_arrow.right, y, s.second_arrow.left, y + 15);
    }
    s.mask = mask;
    s.minimum = s16(minimum);
    s.maximum = s16(maximum);
    s.value = s16(value);
    // A change of zero clamps the start value and places the thumb, which draw needs; minimum,
    // maximum, length and track must be set by now.
    set_value(s, 0);
    d.chain.emplace_back(&s);
    draw(s);
}

void draw(const ScrollBar& s) {
    if (enabled(s.mask))
        fill_track(s.bar);
    else
        fill_white(s.bar);
    {
        const PointerHidden hidden;
        const ToolkitPen pen;
        gfx().rectangle(s.bar.left, s.bar.top, s.bar.right, s.bar.bottom);
    }
    put_image(s.x, s.y, s.vertical ? up_arrow_picture() : left_arrow_picture(), canvas::RasterOp::Copy);
    if (s.vertical)
        put_image(s.x, s.y + s.length - 15, down_arrow_picture(), canvas::RasterOp::Copy);
    else
        put_image(s.x + s.length - 15, s.y, right_arrow_picture(), canvas::RasterOp::Copy);
    if (enabled(s.mask)) put_image(s.thumb.left, s.thumb.top, thumb_picture(), canvas::RasterOp::Copy);
}

void create(Dialog& d, CheckBox& c, int x, int y, std::string_view label, uint8_t state, uint16_t mask) {
    c = {s16(x), s16(y), make_rect(x - 1, y - 1, x + 10, y + 10), mask, label, state};
    d.chain.emplace_back(&c);
    draw(c);
}

void draw(const CheckBox& c) {
    framed_box(c.box);
    draw_text(check_box_label_left(c.x), c.box.top + 2, c.label, c.mask);
    if (c.state) {
        draw_line(c.box.left, c.box.top, c.box.right, c.box.bottom, 0);
        draw_line(c.box.left, c.box.bottom, c.box.right, c.box.top, 0);
    }
}

// The field edits the caller's string in place through the stored pointer, so that string must
// outlive the field. It starts inactive, with the cursor at 0.
void create(Dialog& d, EditField& e, int x, int y, int capacity, std::string& text,
            uint16_t (*filter)(uint16_t), uint16_t mask) {
    e.x = s16(x);
    e.y = s16(y);
    e.capacity = capacity;
    e.cursor = 0;
    e.filter = filter;
    e.active = false;
    e.rect = make_rect(x - 3, y - 3, x + 8 * capacity + 2, y + 10);
    e.text = &text;
    e.mask = mask;
    d.chain.emplace_back(&e);
    draw(e);
}

void draw(const EditField& e) {
    framed_box(e.rect);
    if (e.text) draw_text(e.x, e.y, *e.text, e.mask);
    if (enabled(e.mask) && e.active) {
        const PointerHidden hidden;
        const ToolkitPen pen;
        // The caret stands one pixel left of the cursor's character cell: with the text at x = 100
        // the box starts at 97, and cursor 3 gives 97 + 24 + 2 = 123, next to the cell at 124.
        const int x = e.rect.left + 8 * e.cursor + 2;
        gfx().setwritemode(platform::XOR_PUT);
        gfx().setcolor(gfx().getmaxcolor());
        gfx().line(x, e.rect.top + 2, x, e.rect.bottom - 2);
    }
}

// --- Find ---------------------------------------------------------------------------

PushButton* find_push_button(const Dialog& d, Point p) {
    // hit_test sets its flags for disabled controls as well, but this finds only enabled ones, so
    // a handler must expect null even when kHitPushButton is set.
    return find_of<PushButton>(d, p, [](const PushButton& b, Point q) { return enabled(b.mask) && point_in(b.rect, q); });
}
IconButton* find_icon_button(const Dialog& d, Point p) {
    return find_of<IconButton>(d, p, [](const IconButton& b, Point q) { return enabled(b.mask) && point_in(b.rect, q); });
}
ListBox* find_list_box(const Dialog& d, Point p) {
    return find_of<ListBox>(d, p, [](const ListBox& l, Point q) { return point_in(l.rect, q); });
}
ScrollBar* find_scroll_bar(const Dialog& d, Point p) {
    return find_of<ScrollBar>(d, p, [](const ScrollBar& s, Point q) { return enabled(s.mask) && point_in(s.bar, q); });
}
CheckBox* find_check_box(const Dialog& d, Point p) {
    return find_of<CheckBox>(d, p, [](const CheckBox& c, Point q) { return enabled(c.mask) && point_in(c.box, q); });
}
EditField* find_edit_field(const Dialog& d, Point p) {
    return find_of<EditField>(d, p, [](const EditField& e, Point q) { return enabled(e.mask) && point_in(e.rect, q); });
}

// --- Mouse behaviour -------------------------------------------------------------------

void press_button(PushButton* b) {
    // Null is accepted, so the result of find_push_button can be passed straight in; a miss or a
    // disabled button only beeps.
    if (!b || !enabled(b->mask)) {
        error_beep();
        return;
    }
    draw_text(b->rect.left + 8, b->rect.top + 4, b->label, kDisabled);
    invert_rect(inside(b->rect));
    wait_for_release();
    invert_rect(inside(b->rect));
    draw_text(b->rect.left + 8, b->rect.top + 4, b->label, b->mask);
}

Step press_ok_or_cancel(const Dialog& d, Point p, const PushButton& ok, const PushButton& cancel, bool& accepted) {
    PushButton* b = find_push_button(d, p);
    press_button(b);
    if (b != &ok && b != &cancel) return Step::Continue;
    accepted = b == &ok;
    return Step::Close;
}

uint16_t press_icon_button(IconButton& b) {
    Point p;
    read_position(p);
    if (!point_in(b.rect, p) || !enabled(b.mask)) return 0;
    invert_rect(b.rect);
    wait_for_release();
    invert_rect(b.rect);
    return b.action ? b.action() : 0;
}

bool select_list_item(ListBox& l, std::string& out) {
    Point p;
    read_position(p);
    if (!point_in(l.rect, p)) return false;
    // Rows are 10 pixels high from the top of the box, so 37 pixels down is row 3. The box is 4
    // pixels taller than its rows, and a press in that rest gives r == rows and is refused.
    const int r = (p.y - l.rect.top) / 10;
    if (r >= l.rows || r >= l.count || !l.items) return false;
    const size_t i = static_cast<size_t>(l.first + r);
    if (i >= l.items->size()) return false;
    const Rect line = make_rect(l.rect.left + 1, l.rect.top + 10 * r + 1, l.rect.right - 1, l.rect.top + 10 * r + 13);
    invert_rect(line);
    wait_for_release();
    invert_rect(line);
    out = (*l.items)[i];
    return true;
}

void press_check_box(CheckBox& c) {
    Point p;
    read_position(p);
    if (!point_in(c.box, p)) return;
    invert_rect(c.box);
    wait_for_release();
    invert_rect(c.box);
}

void activate_edit_field(EditField& e) {
    Point p;
    read_position(p);
    // Nothing is drawn here, so the caret shows only after the caller draws the field. The cursor
    // was already set by hit_test for the same press.
    if (point_in(e.rect, p)) e.active = true;
}

// --- Scroll bars --------------------------------------------------------------------------

void set_value(ScrollBar& s, int delta) {
    const int m = s.minimum, M = s.maximum, L = s.length;
    int v = s.value + delta;
    if (v < m) v = m;
    // The highest value set here is maximum - 1, so a range of 0 to 100 gives 0 to 99.
    if (v > M - 1) v = M - 1;
    if (v < m) v = m;  // an empty range keeps the minimum
    s.value = s16(v);
    int d = 0;
    if (v == m) {
        d = 0;
    } else if (v == M - 1) {
        d = L - 48;
    } else {
        // The thumb travels L - 48 pixels: the length less two arrows of 15, the thumb's 16 and 2
        // spare. With range 0 to 100, length 148 and v = 50, steps is 2 and d is 50. When the
        // minimum is 0, its own branch above keeps 0 out of this division.
        const double steps = static_cast<double>(M - m) / v;
        d = static_cast<int>((L - 48) / steps);
    }
    d = std::clamp(d, 0, std::max(0, L - 48));
    // At full travel the thumb is put flush against the track's end, one pixel past the
    // proportional place, because value_from_thumb recognises the end by exactly that contact.
    // With length 148 that is 117 pixels from the bar's start, not 116.
    place_thumb(s, d == L - 48 ? track_end(s) - kThumbSize : track_start(s) + 1 + d);
}

int16_t value_from_thumb(const ScrollBar& s) {
    const int m = s.minimum, M = s.maximum, L = s.length;
    const int start = thumb_start(s);
    // The thumb's first place, just inside the track, is where the minimum
    // puts it; the proportion alone would answer more than the minimum there.
    if (start <= track_start(s) + 1) return s16(m);
    // The end of the track answers the maximum itself, although set_value stops at maximum - 1.
    if (start + kThumbSize == track_end(s)) return s16(M);
    // With length 148, range 0 to 100 and the thumb 50 pixels into the track, per is 2 and the
    // answer 50. The early return for the first place rules out a zero divisor.
    const double per = static_cast<double>(L - 48) / (start - track_start(s));
    return s16(static_cast<int>((M - m) / per));
}

void draw_thumb(ScrollBar& s) {
    s.value = s16(std::clamp<int>(s.value, 0, s.maximum));
    if (enabled(s.mask)) put_image(s.thumb.left, s.thumb.top, thumb_picture(), canvas::RasterOp::Copy);
}

void erase_thumb(const ScrollBar& s) {
    // Every row (or column) the thumb picture covered, between the bar's frame lines.
    const int start = thumb_start(s);
    // Works from the current thumb rectangle, so it has to be called before set_value or
    // place_thumb moves it, or the old thumb stays on screen.
    fill_track(s.vertical ? make_rect(s.x + 1, start, s.x + 14, start + kThumbSize - 1)
                          : make_rect(start, s.y + 1, start + kThumbSize - 1, s.y + 14));
}

void track_scroll_bar(ScrollBar& s, uint16_t flags, Point press) {
    if (!enabled(s.mask)) return;
    Point p;
    auto step_arrow = [&](const Rect& arrow, int delta) {
        invert_rect(arrow);
        int pause = kArrowFirstPause;
        for (;;) {
            // The limits are checked first, then the button and the pointer, so each step needs
            // the button still held over the arrow; sliding off ends the stepping for good.
            const bool room = delta < 0 ? s.value > s.minimum : s.value < s.maximum - 1;
            if (!room || poll_mouse(p) == 0 || !point_in(arrow, p)) break;
            erase_thumb(s);
            set_value(s, delta);
            draw_thumb(s);
            platform::delay_ms(static_cast<uint32_t>(pause));
            pause = kArrowRepeatPause;
        }
        invert_rect(arrow);
    };
    if (flags & kHitFirstArrow) {
        step_arrow(s.first_arrow, -1);
    } else if (flags & kHitSecondArrow) {
        step_arrow(s.second_arrow, +1);
        s.value = value_from_thumb(s);
    } else if (flags & kHitThumb) {
        // The thumb keeps the offset at which it was grabbed and follows the
        // pointer's coordinate along the bar, held between the track's ends.
        // A quick pointer leaves the bar or jumps past an end between two
        // polls; the thumb still goes all the way, up to the release point.
        const int grab = along(s, press) - thumb_start(s);
        for (;;) {
            const bool held = poll_mouse(p) != 0;
            // Pressed at 120 with the thumb at 110, the offset is 10, so a pointer at 150 puts the
            // thumb at 140 if the track reaches that far.
            const int start = std::clamp(along(s, p) - grab, track_start(s) + 1, track_end(s) - kThumbSize);
            if (start != thumb_start(s)) {
                erase_thumb(s);
                place_thumb(s, start);
                draw_thumb(s);
            }
            if (!held) break;
        }
        s.value = s16(std::clamp<int>(value_from_thumb(s), 0, s.maximum));
    } else if (flags & kHitBeforeThumb) {
        erase_thumb(s);
        set_value(s, -8);
        draw_thumb(s);
    } else if (flags & kHitAfterThumb) {
        erase_thumb(s);
        set_value(s, +8);
        // At the end of the bar this turns maximum - 1 into maximum: with range 0 to 100, value 95
        // goes to 99, which puts the thumb at the end and reads back as 100.
        s.value = value_from_thumb(s);
        draw_thumb(s);
    }
    // Holds control until the button is up, since the dialog loop would otherwise see the same
    // press again and step once more.
    wait_for_release();
}

// --- Hit test and keys ------------------------------------------------------------------------

uint16_t hit_test(Point p, Dialog& d) {
    if (point_in(menu_bar().rect, p)) return kHitMenuBar;
    if (!point_in(d.rect, p)) return 0;
    uint16_t flags = 0;
    for (const Control& c : d.chain) {
        if (auto* b = std::get_if<PushButton*>(&c)) {
            if (point_in((*b)->rect, p)) flags |= kHitPushButton;
        } else if (auto* i = std::get_if<IconButton*>(&c)) {
            if (point_in((*i)->rect, p)) flags |= kHitIconButton;
        } else if (auto* t = std::get_if<TextBox*>(&c)) {
            if (point_in((*t)->rect, p)) flags |= kHitTextBox;
        } else if (auto* l = std::get_if<ListBox*>(&c)) {
            if (point_in((*l)->rect, p)) flags |= kHitListBox;
        } else if (auto* k = std::get_if<CheckBox*>(&c)) {
            if (point_in((*k)->box, p)) flags |= kHitCheckBox;
        } else if (auto* sp = std::get_if<ScrollBar*>(&c)) {
            const ScrollBar& s = **sp;
            if (!point_in(s.bar, p)) continue;
            flags |= s.vertical ? kHitVerticalBar : kHitHorizontalBar;
            if (point_in(s.first_arrow, p))
                flags |= kHitFirstArrow;
            else if (point_in(s.second_arrow, p))
                flags |= kHitSecondArrow;
            else if (point_in(s.thumb, p))
                flags |= kHitThumb;
            else if (along(s, p) < thumb_start(s))
                flags |= kHitBeforeThumb;
            else
                flags |= kHitAfterThumb;
        } else if (auto* ep = std::get_if<EditField*>(&c)) {
            // Each press in the dialog deactivates the active field, wherever it lands; the
            // handler must call activate_edit_field to give a field the keyboard again.
            EditField& e = **ep;
            if (e.active) {
                e.active = false;
                draw(e);
            }
            if (point_in(e.rect, p)) {
                // A press 23 pixels in gives cell 2, and a press beyond the text puts the cursor
                // after its last character.
                e.cursor = std::min<int>((p.x - e.rect.left) / 8, static_cast<int>(text_length(e)));
                flags |= kHitEditField;
            }
        }
    }
    return flags;
}

void dialog_keys(Dialog& d) {
    const auto waiting = peek_key();
    if (!waiting) return;
    const uint16_t w = *waiting;
    const bool editing_key = w == kKeyLeft || w == kKeyRight || w == kKeyHome || w == kKeyEnd || w == kKeyDel;
    const uint16_t key = read_key();
    // Any other key without a character means nothing here; left waiting it
    // would stand before Enter, Esc and every character typed after it.
    if ((w & 0xFF) == 0 && !editing_key) return;

    int buttons = 0;
    for (const Control& c : d.chain) {
        auto* b = std::get_if<PushButton*>(&c);
        if (!b) continue;
        // Push buttons are counted from 1 in creation order: Enter takes the first, Esc the one
        // numbered escape_button. The key becomes a click just inside the button, so on_press
        // handles keyboard and mouse alike.
        ++buttons;
        if ((key == kKeyEnter && buttons == 1) || (key == kKeyEsc && buttons == d.escape_button))
            set_pending_click({s16((*b)->rect.left + 1), s16((*b)->rect.top + 1)});
    }
    for (const Control& c : d.chain) {
        auto* ep = std::get_if<EditField*>(&c);
        if (!ep || !(*ep)->active || !(*ep)->text) continue;
        EditField& e = **ep;
        std::string& text = *e.text;
        const int len = static_cast<int>(text.size());
        int& cur = e.cursor;
        // A handler may have replaced the string since the last key, as the scale factor dialog
        // does, so the cursor is brought back inside it before any erase or insert.
        cur = std::clamp(cur, 0, len);
        switch (key) {
            case kKeyLeft: if (cur > 0) --cur; break;
            case kKeyRight: if (cur < len) ++cur; break;
            case kKeyHome: cur = 0; break;
            case kKeyEnd: cur = len; break;
            case kKeyDel: if (cur < len) text.erase(static_cast<size_t>(cur), 1); break;
            case kKeyCtrlX: text.clear(); cur = 0; break;
            case kKeyBackspace:
                if (cur > 0 && len > 0) {
                    text.erase(static_cast<size_t>(cur - 1), 1);
                    --cur;
                }
                break;
            default: {
                // The filter may turn the key into another character, and 0 drops it; without a
                // filter only printable ASCII passes. Enter and Esc also get this far.
                uint16_t ch = e.filter ? e.filter(key) : (key >= 32 && key <= 126 ? key : 0);
                // One place stays free, so a capacity of 7 accepts at most 6 typed characters.
                if (ch != 0 && ch <= 0xFF && len + 1 < e.capacity) {
                    text.insert(text.begin() + cur, static_cast<char>(ch));
                    ++cur;
                }
            }
        }
        draw(e);
    }
}

// --- The loop --------------------------------------------------------------------------------------

void run_dialog(Dialog& d, const std::function<Step(uint16_t flags, Point p)>& on_press,
                const std::function<Step()>& each_pass) {
    // Keys come before the mouse, so that a click posted for Enter or Esc can be taken up in the
    // same pass. A button that is still down counts as a press again on the next pass, so a
    // handler that does not wait for the release is called again.
    for (;;) {
        if (each_pass && each_pass() == Step::Close) return;
        dialog_keys(d);
        Point p;
        if (poll_mouse(p) == 0) continue;
        const uint16_t flags = hit_test(p, d);
        const Step step = on_press(flags, p);
        if (step == Step::Close) return;
        if (step == Step::Beep) error_beep();
    }
}

}  // namespace ui
