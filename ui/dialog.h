// Dialog boxes and their controls: every dialog of the program, and the main
// window itself, is a chain of control records hanging off a window, a hit
// test that names what lies under a point, the keys every dialog shares, and
// one modal loop that each dialog runs with its own rule.
//
// Control records are plain data owned by the dialog function (normally its
// locals); the chain only points at them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "canvas/image_block.h"
#include "ui/window.h"

namespace ui {

// What the hit test reports, OR-ed together.
enum HitFlag : uint16_t {
    kHitMenuBar = 0x0002,
    kHitPushButton = 0x0004,
    kHitIconButton = 0x0008,
    kHitTextBox = 0x0020,
    kHitListBox = 0x0040,
    kHitVerticalBar = 0x0080,
    kHitHorizontalBar = 0x0100,
    kHitFirstArrow = 0x0200,   // up or left
    kHitSecondArrow = 0x0400,  // down or right
    kHitBeforeThumb = 0x0800,
    kHitAfterThumb = 0x1000,
    kHitThumb = 0x2000,
    kHitCheckBox = 0x4000,
    kHitEditField = 0x8000,
};

struct PushButton {
    Rect rect;  // the caller sets it before creating (label_rect is the usual size)
    std::string_view label;
    uint16_t mask = kEnabled;
};

struct IconButton {
    int16_t x = 0, y = 0;
    Rect rect;
    uint8_t state = 0;  // 0 off: the image shows inverted
    uint16_t mask = kEnabled;
    const canvas::ImageBlock* image = nullptr;
    uint16_t (*action)() = nullptr;
};

struct StaticText {
    int16_t x = 0, y = 0;
    std::string_view text;
    uint16_t mask = kEnabled;
};

struct TextBox {
    int16_t x = 0, y = 0;
    int capacity = 0;
    Rect rect;
    std::string_view text;
    uint16_t mask = kEnabled;
};

struct ListBox {
    int16_t x = 0, y = 0;
    int width = 0;  // characters
    int rows = 0;
    int count = 0;
    int first = 0;
    Rect rect;
    const std::vector<std::string>* items = nullptr;
};

struct ScrollBar {
    bool vertical = true;
    int16_t x = 0, y = 0, length = 0;
    Rect bar, first_arrow, second_arrow, thumb, track;
    uint16_t mask = kEnabled;
    int16_t minimum = 0, maximum = 0, value = 0;
};

struct CheckBox {
    int16_t x = 0, y = 0;
    Rect box;
    uint16_t mask = kEnabled;
    std::string_view label;
    uint8_t state = 0;  // nonzero: ticked
};

struct EditField {
    int16_t x = 0, y = 0;
    int capacity = 0;  // the text holds at most capacity - 1 characters
    int cursor = 0;
    uint16_t (*filter)(uint16_t key) = nullptr;  // the character to insert, or 0
    bool active = false;
    Rect rect;
    std::string* text = nullptr;
    uint16_t mask = kEnabled;
};

using Control = std::variant<PushButton*, IconButton*, StaticText*, TextBox*, ListBox*, ScrollBar*,
                             CheckBox*, EditField*>;

// A window and its chain of controls.
struct Dialog {
    Window window;  // never opened for the main window, which has no saved background
    Rect rect;
    std::vector<Control> chain;
    // The push button Esc presses, counted from 1 in creation order: the
    // second (Cancel) unless that one would throw something away.
    int escape_button = 2;

    // Opens the window (false when its background cannot be saved).
    bool open(const Rect& r);
    void close() { window.close(); }
};

// Opens `d` over `r`; when the box cannot be opened (the heap cannot hold
// what it covers) beeps, as every dialog does then, and answers false.
bool open_or_beep(Dialog& d, const Rect& r);

// The main window: the whole screen; the palette and the picture's scroll bars join its chain.
Dialog& main_window();
// No controls, the whole screen, the arrow pointer, no keyboard filter.
void reset_main_window();

// --- Creating and drawing controls (create appends to the chain and draws) ---
void create(Dialog& d, PushButton& b, std::string_view label, uint16_t mask = kEnabled);
// The bottom row most dialogs end with: Ok 8 pixels in from the left edge
// and 23 up from the bottom, Cancel (when given) 8 pixels right of it.
void create_ok_cancel(Dialog& d, PushButton& ok, PushButton* cancel = nullptr);
void create(Dialog& d, IconButton& b, int x, int y, const canvas::ImageBlock& image, uint8_t state,
            uint16_t (*action)(), uint16_t mask = kEnabled);
void create(Dialog& d, StaticText& t, int x, int y, std::string_view text, uint16_t mask = kEnabled);
void create(Dialog& d, TextBox& t, int x, int y, int capacity, std::string_view text,
            uint16_t mask = kEnabled);
void create(Dialog& d, ListBox& l, int x, int y, int width, int rows, int count, int first,
            const std::vector<std::string>* items);
// orientation: a vertical or a horizontal bar of length L from (x, y).
void create(Dialog& d, ScrollBar& s, bool vertical, int x, int y, int length, int minimum, int maximum,
            int value, uint16_t mask = kEnabled);
// A check box's label begins 16 pixels right of the 11-pixel box made for
// x, at the text cell that holds that column: the left of its first character.
constexpr int check_box_label_left(int x) { return (x + 10 + 16) & ~7; }
void create(Dialog& d, CheckBox& c, int x, int y, std::string_view label, uint8_t state,
            uint16_t mask = kEnabled);
void create(Dialog& d, EditField& e, int x, int y, int capacity, std::string& text,
            uint16_t (*filter)(uint16_t), uint16_t mask = kEnabled);

void draw(const PushButton& b);
void draw(const IconButton& b);
void draw(const StaticText& t);
void draw(const TextBox& t);
void draw(const ListBox& l);
void draw(const ScrollBar& s);
void draw(const CheckBox& c);
void draw(const EditField& e);

// --- Finding: the first enabled record of the kind containing p ---
PushButton* find_push_button(const Dialog& d, Point p);
IconButton* find_icon_button(const Dialog& d, Point p);
ListBox* find_list_box(const Dialog& d, Point p);
ScrollBar* find_scroll_bar(const Dialog& d, Point p);
CheckBox* find_check_box(const Dialog& d, Point p);
EditField* find_edit_field(const Dialog& d, Point p);

// --- Mouse behaviour ---
// Press feedback; a null, disabled or other record only beeps.
void press_button(PushButton* b);
// The action's result, or 0 when the pointer is outside or the button disabled.
uint16_t press_icon_button(IconButton& b);
// Copies the item under the pointer into `out`; false when none is there.
bool select_list_item(ListBox& l, std::string& out);
// `press`: where the button went down; a thumb drag moves from there.
void track_scroll_bar(ScrollBar& s, uint16_t flags, Point press);
void press_check_box(CheckBox& c);
void activate_edit_field(EditField& e);

// --- The hit test and the shared keys ---
uint16_t hit_test(Point p, Dialog& d);
// Enter clicks the first push button and Esc the escape button; active edit
// fields take the editing keys. Every other key is taken and dropped.
void dialog_keys(Dialog& d);

// --- Scroll bar arithmetic ---
void set_value(ScrollBar& s, int delta);
int16_t value_from_thumb(const ScrollBar& s);
void draw_thumb(ScrollBar& s);
void erase_thumb(const ScrollBar& s);

// --- The modal loop ---
enum class Step { Continue, Close, Beep };
// A press on a push button of a dialog that ends with Ok or Cancel: the
// button's press feedback, then Close with `accepted` saying which of the two
// it was, or Continue for any other button.
Step press_ok_or_cancel(const Dialog& d, Point p, const PushButton& ok, const PushButton& cancel, bool& accepted);
// Each pass: the shared keys, then a mouse poll; a press goes to on_press
// with its hit flags (0 for none: the press beeps unless on_press handles
// it). `each_pass`, when given, runs first in every pass and may end the
// loop. The dialog's window is the caller's to close (its destructor does).
void run_dialog(Dialog& d, const std::function<Step(uint16_t flags, Point p)>& on_press,
                const std::function<Step()>& each_pass = {});

}  // namespace ui
