/*
 * Keeps one current machine behind a file-level pointer and gives the program DOS-like calls that
 * act on it. Boot code turns environment settings into a machine with its host, and a MachineScope
 * must install that machine before the service calls are used. Input arrives when a service pumps
 * the host: the host changes the mouse and keyboard state through the machine's raw input methods,
 * and the service then reads that state. Signals take the same road, since a handler stores a
 * number that later polls and delays turn into an orderly end.
 */
#include "platform/machine.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/script_host.h"
#include "platform/sdl_host.h"

// Sanitizer builds check for leaks on the way out (GCC says so with
// __SANITIZE_ADDRESS__, clang through __has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define INKM_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define INKM_LEAK_CHECK 1
#endif
#endif
#ifdef INKM_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

namespace {
Machine* g_machine = nullptr;
// Written inside a signal handler and read outside it, which is what volatile sig_atomic_t is for;
// 0 means no signal is pending.
volatile std::sig_atomic_t g_termination = 0;
TerminationHook g_termination_hook = nullptr;

void note_termination(int signal) { g_termination = signal; }

// Where every poll and delay starts: a noted SIGTERM or SIGHUP ends the
// program here, after the hook has had its say.
void act_on_termination() {
    const int signal = g_termination;
    if (signal == 0) return;
    // Cleared before the hook runs, so a hook that itself polls or delays does not come back in
    // here for the same signal.
    g_termination = 0;
    // The hook is taken out of its slot before the call, so a second signal during the hook ends
    // the program at the next poll instead of starting the hook again.
    if (const TerminationHook hook = std::exchange(g_termination_hook, nullptr)) hook(signal);
    // SIGTERM, for example, is 15 and gives status 143.
    end_program(128 + signal);
}

// Every service that looks at input: the host delivers it, and the desktop's
// clipboard answers other programs.
void pump(Machine& m, Service s) {
    m.host().pump(m, s);
    m.desktop_clipboard->serve();
}
}

// display is declared before gfx and so is already constructed when gfx receives it; keep that
// order in the class.
Machine::Machine(std::unique_ptr<Host> host, DisplayKind adapter, bool mouse_installed)
    : gfx(display, adapter), host_(std::move(host)) {
    mouse.installed = mouse_installed;
}

// clamp needs min no greater than max, which the range setters ensure by sorting their arguments.
void Machine::pointer_moved(int px, int py) {
    mouse.x = std::clamp(px, mouse.min_x, mouse.max_x);
    mouse.y = std::clamp(py, mouse.min_y, mouse.max_y);
}

void Machine::button_changed(int button, bool down) {
    uint8_t bit = static_cast<uint8_t>(1 << button);
    mouse.buttons = down ? static_cast<uint8_t>(mouse.buttons | bit)
                         : static_cast<uint8_t>(mouse.buttons & ~bit);
}

void Machine::key_typed(uint16_t word) {
    if (keyboard.buffer.size() < KeyboardBios::kCapacity) keyboard.buffer.push_back(word);
}

void Machine::file_dropped(std::string_view host_path) {
    constexpr size_t kMaxDropped = 16, kMaxPath = 4096;
    if (dropped_files.size() < kMaxDropped && !host_path.empty() && host_path.size() < kMaxPath)
        dropped_files.emplace_back(host_path);
}

Machine& machine() { return *g_machine; }
bool has_machine() { return g_machine != nullptr; }

// Scopes nest: each remembers the machine it replaced, so they must end in the reverse order of
// their creation.
MachineScope::MachineScope(Machine& m) : previous_(g_machine) { g_machine = &m; }
MachineScope::~MachineScope() { g_machine = previous_; }

std::unique_ptr<Machine> boot_machine_from_environment() {
    // A variable that is set but empty reads the same as one that is unset.
    auto env = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    DisplayKind adapter = DisplayKind::Vga;
    if (std::string d = env("INKM_DISPLAY"); !d.empty()) {
        auto k = parse_display_kind(d);
        if (!k) {
            std::fprintf(stderr, "INKM_DISPLAY: unknown display \"%s\" (vga, ega, hercules, cga, none)\n",
                         d.c_str());
            return nullptr;
        }
        adapter = *k;
    }
    bool mouse = env("INKM_MOUSE") != "0";
    // Memory sizes in kilobytes; unset keeps the default.
    struct MemorySetting {
        const char* name;
        uint64_t max_kb;
        std::optional<uint64_t> kb;
    };
    MemorySetting memory[] = {
        {"INKM_HEAP_KB", uint64_t{1} << 32, std::nullopt},
        {"INKM_XMS_KB", 0xFFFFFFFFu, std::nullopt},
        {"INKM_EMS_KB", uint64_t{kEmsMaxPages} * (kEmsPageBytes / 1024), std::nullopt},
    };
    for (MemorySetting& s : memory) {
        std::string v = env(s.name);
        if (v.empty()) continue;
        uint64_t kb = 0;
        // Ten digits are enough for the largest limit, 4294967296, and keep stoull from
        // overflowing; the digit test also rules out signs, spaces and the empty string it would
        // throw on.
        bool ok = v.size() <= 10 && v.find_first_not_of("0123456789") == std::string::npos;
        if (ok) kb = std::stoull(v);
        if (!ok || kb > s.max_kb) {
            std::fprintf(stderr, "%s: \"%s\" is not a size in kilobytes from 0 to %llu\n", s.name,
                         v.c_str(), static_cast<unsigned long long>(s.max_kb));
            return nullptr;
        }
        s.kb = kb;
    }
    std::string host = env("INKM_HOST");
    std::unique_ptr<Host> h;
    if (host.empty() || host == "sdl") {
        std::string why;
        h = make_sdl_host(why);
        if (!h) {
            // Without a window there is no graphics adapter; the program says so itself.
            std::fprintf(stderr, "Inkwellington: no window can be opened: %s\n", why.c_str());
            h = std::make_unique<ScriptHost>(env("INKM_LOG"));
            adapter = DisplayKind::None;
        }
    } else if (host.starts_with("script:")) {
        std::string error;
        h = make_script_host_from_file(host.substr(7), env("INKM_LOG"), error);
        if (!h) {
            std::fprintf(stderr, "INKM_HOST: %s\n", error.c_str());
            return nullptr;
        }
    } else {
        std::fprintf(stderr, "INKM_HOST: unknown host \"%s\" (sdl or script:FILE)\n", host.c_str());
        return nullptr;
    }
    // Ctrl-C and Ctrl-Break never end the program; SIGTERM still does.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, note_termination);
    std::signal(SIGHUP, note_termination);
    auto m = std::make_unique<Machine>(std::move(h), adapter, mouse);
    // The indexes follow the order of the table above. The limits there make the narrowing to 32
    // bits lossless for XMS and EMS, and the sizes are set before anything is allocated.
    if (memory[0].kb) m->heap.set_size(static_cast<size_t>(*memory[0].kb * 1024));
    if (memory[1].kb) m->xms.set_capacity_kb(static_cast<uint32_t>(*memory[1].kb));
    if (memory[2].kb) m->ems.set_capacity_kb(static_cast<uint32_t>(*memory[2].kb));
    m->printers = printer_ports_from_environment();
    // When no X11 clipboard can be had, the machine keeps the in-memory one it was built with.
    if (host.empty() || host == "sdl")
        if (auto x = make_x11_clipboard()) m->desktop_clipboard = std::move(x);
    return m;
}

// --- Mouse driver ---

uint16_t mouse_reset() {
    Machine& m = machine();
    if (!m.mouse.installed) return 0;
    // The driver's reset: pointer hidden, centred, full range, arrow shape.
    int w = m.display.width ? m.display.width : 640;
    int h = m.display.height ? m.display.height : 200;
    // One step below visible, so a single mouse_show brings the pointer up.
    m.mouse.show_count = -1;
    m.mouse.min_x = 0;
    m.mouse.max_x = w - 1;
    m.mouse.min_y = 0;
    m.mouse.max_y = h - 1;
    m.mouse.x = w / 2;
    m.mouse.y = h / 2;
    return 0xFFFF;
}

void mouse_show() {
    Machine& m = machine();
    // The count stops at 0, so extra shows are not saved up, while hides are: two hides from 0
    // give -2 and need two shows.
    if (m.mouse.show_count < 0) ++m.mouse.show_count;
}

void mouse_hide() { --machine().mouse.show_count; }

uint8_t mouse_state(int& x, int& y) {
    act_on_termination();
    Machine& m = machine();
    pump(m, Service::Mouse);
    x = m.mouse.x;
    y = m.mouse.y;
    return m.mouse.buttons;
}

void mouse_set_position(int x, int y) { machine().pointer_moved(x, y); }

// The bounds may come in either order, and the pointer is pulled into the new range at once: at x
// 500, a call with 300 and 100 gives the range 100 to 300 and moves it to 300.
void mouse_set_x_range(int min_x, int max_x) {
    Machine& m = machine();
    m.mouse.min_x = std::min(min_x, max_x);
    m.mouse.max_x = std::max(min_x, max_x);
    m.pointer_moved(m.mouse.x, m.mouse.y);
}

void mouse_set_y_range(int min_y, int max_y) {
    Machine& m = machine();
    m.mouse.min_y = std::min(min_y, max_y);
    m.mouse.max_y = std::max(min_y, max_y);
    m.pointer_moved(m.mouse.x, m.mouse.y);
}

void mouse_set_shape(const PointerShape& shape, std::string_view name) {
    Machine& m = machine();
    // Setting the same shape again leaves no second line in the log; only the shape is compared,
    // not the name.
    if (m.mouse.shape == shape) return;
    m.mouse.shape = shape;
    m.host().log("pointer " + std::string(name));
}

// --- Keyboard ---

uint16_t bios_read_key() {
    Machine& m = machine();
    // The loop has no pause of its own and relies on the host's pump to idle. Checking for
    // termination on each turn lets a signal end a wait for a key.
    for (;;) {
        act_on_termination();
        pump(m, Service::Keyboard);
        if (!m.keyboard.buffer.empty()) {
            uint16_t w = m.keyboard.buffer.front();
            m.keyboard.buffer.pop_front();
            return w;
        }
    }
}

std::optional<uint16_t> bios_peek_key() {
    act_on_termination();
    Machine& m = machine();
    pump(m, Service::Keyboard);
    if (m.keyboard.buffer.empty()) return std::nullopt;
    return m.keyboard.buffer.front();
}

uint8_t bios_shift_state() {
    Machine& m = machine();
    pump(m, Service::Other);
    return m.keyboard.shift;
}

bool dos_key_waiting() { return bios_peek_key().has_value(); }

// The host is not pumped first, so keys it has yet to deliver survive the flush.
void bios_flush_keys() { machine().keyboard.buffer.clear(); }

// --- Speaker, clock, random ---

void speaker_on(uint32_t hz) { machine().host().tone_on(hz); }
void speaker_off() { machine().host().tone_off(); }

void delay_ms(uint32_t ms) {
    act_on_termination();
    Machine& m = machine();
    m.host().delay(m, ms);
    m.desktop_clipboard->serve();
}

uint32_t clock_ms() { return machine().host().now_ms(); }

void seed_random(uint32_t seed) { machine().random_seed = seed; }

int random_next() {
    Machine& m = machine();
    // Unsigned arithmetic wraps modulo 2 to the 32nd. From seed 1 the new seed is 22695478, and
    // its upper half gives 346.
    m.random_seed = m.random_seed * 22695477u + 1u;
    return static_cast<int>((m.random_seed >> 16) & 0x7FFF);
}

// --- Text screen and process ---

void text_print(std::string_view line) { machine().host().print(line); }

void set_termination_hook(TerminationHook hook) { g_termination_hook = hook; }

void end_program(int status) {
    // The program can also end with no machine installed, and machine() must not be called then.
    if (has_machine()) {
        // A clipboard manager may keep what was offered beyond the program.
        machine().desktop_clipboard->hand_over();
        machine().host().log("exit " + std::to_string(status));
    }
    // _Exit does not flush stdio buffers or run destructors, so pending output has to be written
    // here.
    std::fflush(nullptr);
#ifdef INKM_LEAK_CHECK
    // _Exit skips the check LeakSanitizer makes at exit; a leak found here
    // ends the program with the sanitizer's report and status instead.
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}

Display composite_pointer(const Machine& m) {
    // Drawn on a copy, so the pointer does not end up in the machine's own display memory.
    Display out = m.display;
    if (!m.mouse.visible() || !m.mouse.installed) return out;
    const PointerShape& s = m.mouse.shape;
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            int x = m.mouse.x - s.hot_x + c, y = m.mouse.y - s.hot_y + r;
            // Near an edge part of the 16 by 16 shape falls outside the display and is skipped.
            if (!out.inside(x, y)) continue;
            bool and_bit = (s.screen_mask[r] >> (15 - c)) & 1;
            bool xor_bit = (s.pointer_mask[r] >> (15 - c)) & 1;
            // Screen bit 1 with pointer bit 0 keeps the pixel, and 1 with 1 inverts it; screen bit
            // 0 makes the pixel equal to the pointer bit.
            out.set_pixel(x, y, (out.pixel(x, y) && and_bit) != xor_bit);
        }
    }
    return out;
}

}  // namespace platform
