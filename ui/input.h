// Mouse, keyboard and sound: the program's only way to the pointing device,
// the keyboard and the loudspeaker. Everything polls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ui {

struct Point {
    int16_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

enum Button : uint8_t { kLeftButton = 1, kRightButton = 2 };

// Key codes the program acts on. A key with a character is that character
// alone; any other key is its scan code in the high byte.
enum KeyCode : uint16_t {
    kKeyBackspace = 8,
    kKeyEnter = 13,
    kKeyCtrlX = 24,
    kKeyEsc = 27,
    kKeyHome = 0x4700,
    kKeyUp = 0x4800,
    kKeyLeft = 0x4B00,
    kKeyRight = 0x4D00,
    kKeyEnd = 0x4F00,
    kKeyDown = 0x5000,
    kKeyDel = 0x5300,
    kKeyAlt1 = 0x7800,
};

// Shift-state bits.
enum ShiftState : uint8_t { kRightShift = 1, kLeftShift = 2, kCtrl = 4, kAlt = 8 };

// --- Mouse ---
uint16_t reset_mouse();  // nonzero when a mouse driver is installed
void show_pointer();
void hide_pointer();
// Poll: the pending click once (as the left button), else the driver's state.
uint8_t poll_mouse(Point& p);
uint8_t read_buttons();
// The buttons the last poll answered: which one made a press that a dialog
// loop passed on, even when it is already up again.
uint8_t polled_buttons();
void read_position(Point& p);  // does not consume the pending click
void move_pointer(Point p);
// Confines the pointer. On the Hercules display (kind 7) the BIOS video-mode
// byte is first set to 6, the old value kept, so the driver draws a graphics pointer.
void set_pointer_range(int min_x, int min_y, int max_x, int max_y, int display_kind);
void restore_video_mode_byte();
void busy_pointer();
void arrow_pointer();
// Makes the next poll report a left press at p (Enter and Esc in dialogs).
void set_pending_click(Point p);

// Hides the pointer for the lifetime of the guard, around every screen access.
class PointerHidden {
public:
    PointerHidden() { hide_pointer(); }
    ~PointerHidden() { show_pointer(); }
    PointerHidden(const PointerHidden&) = delete;
    PointerHidden& operator=(const PointerHidden&) = delete;
};

// --- Keyboard ---
bool key_waiting();
std::optional<uint16_t> peek_key();  // raw BIOS word of the first waiting key
// Waits for a key: its character if it has one, else the whole word; then
// through the keyboard filter (0 when the filter swallowed it).
uint16_t read_key();
uint8_t shift_state();
using KeyFilter = uint16_t (*)(uint16_t);
void set_keyboard_filter(KeyFilter filter);
KeyFilter keyboard_filter();

// The window's close request (the host's close button), once; it waits for
// the main loop whatever dialog is open when it comes.
bool take_close_request();
// The first file dropped on the window since the last look (a host path);
// the rest of that drop goes, as only one picture is open at a time.
std::optional<std::string> take_dropped_file();

// --- Sound ---
// 220 Hz for 5 ms, then waits until no button is down.
void error_beep();

// Back to the state of a fresh run (no pending click, no filter).
void reset_input_state();

}  // namespace ui
