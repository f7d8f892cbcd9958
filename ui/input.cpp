/*
 * Turns the platform's mouse, keyboard and speaker calls into the polling interface that windows
 * and menus use. One shared record carries state between calls: a click waiting to be reported,
 * the key filter, the buttons last polled and a saved video-mode byte. A waiting click takes
 * precedence in poll_mouse, while read_buttons and read_position go straight to the driver and
 * leave that record alone.
 */
#include "ui/input.h"

#include <utility>

#include "platform/machine.h"

namespace ui {

namespace {

// The hourglass and the arrow, in the mouse driver's mask format.
const platform::PointerShape kBusyPointer{
    7,
    7,
    {0x0000, 0x0000, 0x0000, 0x8001, 0xC003, 0xE007, 0xF00F, 0xE007, 0xC003, 0x8001, 0x0000,
     0x0000, 0x0000, 0x0000, 0xFFFF, 0xFFFF},
    {0x0000, 0x7FFE, 0x6006, 0x300C, 0x1818, 0x0C30, 0x0660, 0x03C0, 0x0660, 0x0C30, 0x1998,
     0x33CC, 0x67E6, 0x7FFE, 0x0000, 0x0000},
};

const platform::PointerShape kArrowPointer{
    0,
    0,
    {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF,
     0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F},
    {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00,
     0x4600, 0x0600, 0x0300, 0x0300, 0x0000},
};

constexpr int kHerculesKind = 7;

// Input state that lives for the whole run.
struct InputState {
    // Both coordinates at -1 mean no click is waiting; a point with just one of them at -1 still
    // counts as a click.
    Point pending{-1, -1};
    KeyFilter filter = nullptr;
    uint8_t saved_video_mode = 0;
    uint8_t polled = 0;  // the buttons the last poll answered
};
InputState g_input;

}  // namespace

uint16_t reset_mouse() { return platform::mouse_reset(); }
void show_pointer() { platform::mouse_show(); }
void hide_pointer() { platform::mouse_hide(); }

uint8_t poll_mouse(Point& p) {
    if (g_input.pending.x != -1 || g_input.pending.y != -1) {
        p = g_input.pending;
        // Emptied before returning, so the next poll sees the real buttons and a loop waiting for
        // release can end.
        g_input.pending = {-1, -1};
        return g_input.polled = kLeftButton;
    }
    int x, y;
    uint8_t b = platform::mouse_state(x, y);
    p = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
    // Keeps the left and right bits only: a driver value of 5 becomes 1, and 4 reads as no button.
    return g_input.polled = b & 3;
}

uint8_t polled_buttons() { return g_input.polled; }

uint8_t read_buttons() {
    int x, y;
    return platform::mouse_state(x, y) & 3;
}

void read_position(Point& p) {
    int x, y;
    platform::mouse_state(x, y);
    p = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

void move_pointer(Point p) { platform::mouse_set_position(p.x, p.y); }

void set_pointer_range(int min_x, int min_y, int max_x, int max_y, int display_kind) {
    if (display_kind == kHerculesKind) {
        platform::Machine& m = platform::machine();
        g_input.saved_video_mode = m.bios_video_mode;
        m.bios_video_mode = 6;
        // The reset must precede the range calls below, because resetting a mouse driver restores
        // its default ranges.
        platform::mouse_reset();
    }
    platform::mouse_set_x_range(min_x, max_x);
    platform::mouse_set_y_range(min_y, max_y);
}

void restore_video_mode_byte() { platform::machine().bios_video_mode = g_input.saved_video_mode; }

void busy_pointer() { platform::mouse_set_shape(kBusyPointer, "busy"); }
void arrow_pointer() { platform::mouse_set_shape(kArrowPointer, "arrow"); }

// There is one slot, so a second click set before the next poll replaces the first.
void set_pending_click(Point p) { g_input.pending = p; }

bool key_waiting() { return platform::dos_key_waiting(); }

std::optional<uint16_t> peek_key() { return platform::bios_peek_key(); }

uint16_t read_key() {
    uint16_t w = platform::bios_read_key();
    // 0x1E61 becomes 0x61, while 0x4B00 has a zero low byte and stays whole. The filter sees this
    // reduced code.
    uint16_t code = (w & 0xFF) ? static_cast<uint16_t>(w & 0xFF) : w;
    if (g_input.filter) code = g_input.filter(code);
    return code;
}

uint8_t shift_state() { return platform::bios_shift_state(); }

bool take_close_request() { return std::exchange(platform::machine().close_requested, false); }

std::optional<std::string> take_dropped_file() {
    std::deque<std::string>& files = platform::machine().dropped_files;
    if (files.empty()) return std::nullopt;
    std::string first = std::move(files.front());
    files.clear();
    return first;
}

void set_keyboard_filter(KeyFilter filter) { g_input.filter = filter; }
KeyFilter keyboard_filter() { return g_input.filter; }

void error_beep() {
    platform::speaker_on(220);
    platform::delay_ms(5);
    platform::speaker_off();
    // Uses read_buttons so that a pending click survives the wait.
    while (read_buttons() != 0) {
    }
}

void reset_input_state() { g_input = InputState{}; }

}  // namespace ui
