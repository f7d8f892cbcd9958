// The DOS machine the program runs on: display memory and the graphics
// kernel, the mouse driver, the keyboard BIOS, the speaker, the clock and the
// BIOS video-mode byte, carried by a host (an SDL window or a test script).
//
// The machine is hardware: there is one, reached through machine(). The
// services below keep the semantics of the DOS services they stand for; the
// host only delivers raw input (pointer position, buttons, keys, modifiers)
// and takes output (frames, tones, the log).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop_clipboard.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/heap.h"
#include "platform/memory_managers.h"
#include "platform/printer_port.h"

namespace platform {

class Machine;

// Which service a host is pumped from. Mouse and Keyboard ask for input, and
// only those move a script on; Other (the shift state) just looks at what is held.
enum class Service { Mouse, Keyboard, Delay, Other };

class Host {
public:
    virtual ~Host() = default;
    // Called at the start of every service that looks at input or time:
    // deliver what has happened since, present when due, idle briefly.
    virtual void pump(Machine& m, Service s) = 0;
    // Let `ms` milliseconds pass.
    virtual void delay(Machine& m, uint32_t ms) = 0;
    virtual uint32_t now_ms() = 0;
    virtual void tone_on(uint32_t hz) = 0;
    virtual void tone_off() = 0;
    // A line for the log of what a person would hear or see beside the screen.
    virtual void log(std::string_view line) = 0;
    // One line on the text screen (the program is not in graphics mode).
    virtual void print(std::string_view text) = 0;
};

// Graphics pointer shape: screen mask then pointer mask, 16 words each,
// bit 15 leftmost; the screen pixel is ANDed with the first and XORed with
// the second.
struct PointerShape {
    int hot_x = 0, hot_y = 0;
    std::array<uint16_t, 16> screen_mask{};
    std::array<uint16_t, 16> pointer_mask{};
    bool operator==(const PointerShape&) const = default;
};

struct MouseDriver {
    bool installed = true;
    int x = 0, y = 0;
    uint8_t buttons = 0;  // bit 0 left, bit 1 right
    int show_count = -1;  // the pointer shows while this is 0
    int min_x = 0, max_x = 639, min_y = 0, max_y = 479;
    PointerShape shape{};
    bool visible() const { return show_count >= 0; }
};

struct KeyboardBios {
    static constexpr size_t kCapacity = 15;  // the BIOS type-ahead buffer
    std::deque<uint16_t> buffer;
    uint8_t shift = 0;  // ShiftBit bits
};

class Machine {
public:
    // `adapter`: the display the machine has (DisplayKind::None: none).
    Machine(std::unique_ptr<Host> host, DisplayKind adapter, bool mouse_installed);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Host& host() { return *host_; }
    Display display;
    Graphics gfx;
    MouseDriver mouse;
    KeyboardBios keyboard;
    uint8_t bios_video_mode = 3;  // BIOS data area byte 0x449
    // The window's close button was pressed; kept until the program takes it,
    // so no dialog that happens to be open can lose it.
    bool close_requested = false;
    // Files dropped on the window (host paths), kept the same way until the
    // main loop takes them: a drop on an open dialog waits for it to close.
    std::deque<std::string> dropped_files;
    uint32_t random_seed = 1;
    HeapBudget heap;  // conventional memory (INKM_HEAP_KB)
    XmsManager xms;   // INKM_XMS_KB; capacity 0: no driver
    EmsManager ems;   // INKM_EMS_KB; capacity 0: no manager
    PrinterPorts printers{PrinterPort(default_printer_destination(0)), PrinterPort(default_printer_destination(1)),
                          PrinterPort(default_printer_destination(2))};  // INKM_LPT1..3
    // The desktop's clipboard: the window system's beside the window, a
    // stand-in in memory otherwise.
    std::unique_ptr<DesktopClipboard> desktop_clipboard = std::make_unique<MemoryClipboard>();

    // Raw input from the host.
    void pointer_moved(int x, int y);
    void button_changed(int button, bool down);  // 0 left, 1 right
    void key_typed(uint16_t bios_word);          // dropped when the buffer is full
    void file_dropped(std::string_view host_path);  // beyond a few, or a path too long to be one: dropped

private:
    std::unique_ptr<Host> host_;
};

// The machine the program runs on; installed for the lifetime of a MachineScope.
Machine& machine();
bool has_machine();

class MachineScope {
public:
    explicit MachineScope(Machine& m);
    ~MachineScope();
    MachineScope(const MachineScope&) = delete;
    MachineScope& operator=(const MachineScope&) = delete;

private:
    Machine* previous_;
};

// Builds the machine the environment describes (INKM_HOST, INKM_DISPLAY,
// INKM_MOUSE, INKM_LOG, INKM_HEAP_KB, INKM_XMS_KB, INKM_EMS_KB, INKM_LPT1..3, ...).
// Answers nothing, after printing why, when a setting is unusable.
std::unique_ptr<Machine> boot_machine_from_environment();

// --- Mouse driver (interrupt 0x33) ---
uint16_t mouse_reset();  // 0xFFFF with a driver, 0 without; hides the pointer
void mouse_show();
void mouse_hide();
// Position and buttons (service 3).
uint8_t mouse_state(int& x, int& y);
void mouse_set_position(int x, int y);
void mouse_set_x_range(int min_x, int max_x);
void mouse_set_y_range(int min_y, int max_y);
// `name` is what the log calls the shape ("busy", "arrow").
void mouse_set_shape(const PointerShape& shape, std::string_view name);

// --- Keyboard BIOS (interrupt 0x16) and the DOS input status ---
uint16_t bios_read_key();                // waits for a key and takes it
std::optional<uint16_t> bios_peek_key();  // the first waiting key, not taken
uint8_t bios_shift_state();
bool dos_key_waiting();
// Drops every key in the type-ahead buffer without waiting for more.
void bios_flush_keys();

// --- Speaker, clock, random numbers ---
void speaker_on(uint32_t hz);
void speaker_off();
void delay_ms(uint32_t ms);
uint32_t clock_ms();  // milliseconds since the machine started
// The C library's generator: rand() gives 0..0x7FFF.
void seed_random(uint32_t seed);
int random_next();

// --- Text screen and process ---
void text_print(std::string_view line);
// SIGTERM and SIGHUP (a logout, a shutdown, a closed terminal) still end the
// program, but not inside the signal handler: the handler only notes the
// signal, and the next input poll or delay, which long work makes too, runs
// the hook (once) and then ends the program with 128 + the signal.
using TerminationHook = void (*)(int signal);
void set_termination_hook(TerminationHook hook);
// Ends the program with `status`, logging "exit N".
[[noreturn]] void end_program(int status);

// The display with the pointer composited as the host presents it.
Display composite_pointer(const Machine& m);

}  // namespace platform
