#include "platform/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/keys.h"
#include "platform/sdl_frame.h"
#include "platform/wait_judge.h"
#include "platform/window_identity.h"

namespace platform {

namespace {

constexpr int kAudioRate = 22050;

uint8_t shift_bits_from(SDL_Keymod mod) {
    uint8_t bits = 0;
    if (mod & KMOD_RSHIFT) bits |= kRightShiftBit;
    if (mod & KMOD_LSHIFT) bits |= kLeftShiftBit;
    if (mod & KMOD_CTRL) bits |= kCtrlBit;
    if (mod & KMOD_ALT) bits |= kAltBit;
    return bits;
}

uint8_t modifiers_from(SDL_Keymod mod) {
    uint8_t m = 0;
    if (mod & KMOD_SHIFT) m |= kShift;
    if (mod & KMOD_CTRL) m |= kCtrl;
    if (mod & KMOD_ALT) m |= kAlt;
    return m;
}

// Keys that give no text of their own; keypad keys count only with Num Lock off.
Key named_key(SDL_Keycode sym, bool num_lock) {
    switch (sym) {
        case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_ESCAPE: return Key::Esc;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_TAB: return Key::Tab;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_PAGEUP: return Key::PgUp;
        case SDLK_PAGEDOWN: return Key::PgDn;
        case SDLK_INSERT: return Key::Ins;
        case SDLK_DELETE: return Key::Del;
        case SDLK_F1: return Key::F1;
        case SDLK_F2: return Key::F2;
        case SDLK_F3: return Key::F3;
        case SDLK_F4: return Key::F4;
        case SDLK_F5: return Key::F5;
        case SDLK_F6: return Key::F6;
        case SDLK_F7: return Key::F7;
        case SDLK_F8: return Key::F8;
        case SDLK_F9: return Key::F9;
        case SDLK_F10: return Key::F10;
        case SDLK_F12: return Key::F12;
        default: break;
    }
    if (num_lock) return Key::None;
    switch (sym) {
        case SDLK_KP_8: return Key::Up;
        case SDLK_KP_2: return Key::Down;
        case SDLK_KP_4: return Key::Left;
        case SDLK_KP_6: return Key::Right;
        case SDLK_KP_7: return Key::Home;
        case SDLK_KP_1: return Key::End;
        case SDLK_KP_9: return Key::PgUp;
        case SDLK_KP_3: return Key::PgDn;
        case SDLK_KP_0: return Key::Ins;
        case SDLK_KP_PERIOD: return Key::Del;
        default: return Key::None;
    }
}

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Reading the window system is dear: busy loops poll far more often than this.
constexpr auto kPumpEvery = milliseconds(1);
// At most 60 presentations a second.
constexpr auto kFrame = std::chrono::microseconds(16667);
// A program working on its own (loading, saving) with no input for a while
// shows its progress this often (four times a second): each presentation
// costs milliseconds.
constexpr auto kWorkFrame = milliseconds(250);
// Input this recent keeps presentation at the full frame rate.
constexpr auto kInputRecent = milliseconds(100);
// This long between two polls: the program is working, not waiting.
constexpr auto kWorkGap = milliseconds(1);
// The longest sleep of a waiting program. Input ends it at once, and so
// does a frame falling due, so the sleep only bounds how late a program
// that watches the clock would see time pass.
constexpr auto kIdleWait = milliseconds(50);

// Floor of a / b for b > 0, also for a negative a (points left of the picture).
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Where the display goes in an output of out_w x out_h pixels: the largest
// whole scale that fits, centred; an output smaller than the display gets it
// shrunk to fit, keeping its proportions.
SDL_Rect fit_display(int out_w, int out_h, int w, int h) {
    int dw = w, dh = h;
    if (int scale = std::min(out_w / w, out_h / h); scale >= 1) {
        dw = w * scale;
        dh = h * scale;
    } else if (int64_t{out_w} * h <= int64_t{out_h} * w) {
        dw = std::max(out_w, 1);
        dh = std::max(static_cast<int>(int64_t{out_w} * h / w), 1);
    } else {
        dh = std::max(out_h, 1);
        dw = std::max(static_cast<int>(int64_t{out_h} * w / h), 1);
    }
    return {(out_w - dw) / 2, (out_h - dh) / 2, dw, dh};
}

class SdlHost : public Host {
public:
    SdlHost() { start_ = SDL_GetTicks(); }
    ~SdlHost() override {
        close_window();
        if (audio_) SDL_CloseAudioDevice(audio_);
        SDL_Quit();
    }

    // One poll of the program: what happened in the window reaches it, the
    // window shows the frame when due, and a program that waits for input
    // sleeps until input comes or the next frame falls due.
    void pump(Machine& m, Service s) override {
        const auto now = Clock::now();
        const auto program = now - left_;  // the program's own time since its previous poll
        const bool news = take_events(m, now);
        if (news) last_input_ = now;
        // The mouse service reads the state right after this: it sees the change.
        if (s == Service::Mouse) button_change_unseen_ = false;
        sync_window(m);
        const bool working = !judge_.waiting() && now - last_input_ >= kInputRecent;
        const bool presented = present_if_due(m, now, working ? kWorkFrame : kFrame);
        if (news) {
            // The program answers the input now: what it draws goes out when
            // the next frame is due, and how it polls after is judged afresh.
            frame_unchecked_ = true;
            judge_.judge_afresh();
        } else if (program >= kWorkGap) {
            // Work between polls (loading, saving) never sleeps.
            judge_.judge_afresh();
        } else if (presented) {
            // The frame's cost is the window's, not a poll's.
            judge_.restart_span();
        } else if (judge_.waiting()) {
            if (judge_.still_waiting(s == Service::Mouse)) wait(Clock::now());
        } else {
            const auto end = Clock::now();
            // Work shown at the slower pace may have left a frame unshown:
            // it goes out as soon as the pace allows.
            if (judge_.quiet_poll(program, end - now, s == Service::Mouse)) frame_unchecked_ = true;
        }
        left_ = Clock::now();
    }

    void delay(Machine& m, uint32_t ms) override {
        const auto end = Clock::now() + milliseconds(ms);
        for (;;) {
            const auto now = Clock::now();
            take_events(m, now);
            sync_window(m);
            present_if_due(m, now, kFrame);
            if (now >= end) break;
            // The frame is checked at its pace: what the program draws between its delays shows.
            const auto step = std::min(std::chrono::ceil<milliseconds>(end - now),
                                       std::chrono::ceil<milliseconds>(kFrame));
            wait_for_input(static_cast<uint32_t>(step.count()));
        }
        // A program that paces itself by delays is not polling idly.
        judge_.judge_afresh();
        left_ = Clock::now();
    }

    uint32_t now_ms() override { return SDL_GetTicks() - start_; }

    void tone_on(uint32_t hz) override {
        tone_hz_ = hz;
        tone_start_ = SDL_GetTicks();
        tone_ = true;
    }

    void tone_off() override {
        if (!tone_) return;
        tone_ = false;
        uint32_t ms = std::max<uint32_t>(SDL_GetTicks() - tone_start_, 1);
        play_square(tone_hz_, ms);
    }

    void log(std::string_view) override {}

    // Text goes to the terminal: a program that has left graphics mode (its
    // closing banner) sees its window gone first, not when the process ends
    // after whatever shut-down work follows.
    void print(std::string_view text) override {
        if (window_ && has_machine() && !machine().gfx.active()) close_window();
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

private:
    // A waiting program sleeps from `now` until input comes, or the frame
    // its input or work changed falls due, or for the longest wait.
    void wait(Clock::time_point now) {
        if (!frame_unchecked_ || !window_) {
            wait_for_input(static_cast<uint32_t>(kIdleWait.count()));
            return;
        }
        const auto due = last_check_ + kFrame;
        if (const auto whole = std::chrono::floor<milliseconds>(due - now); whole.count() > 0)
            wait_for_input(static_cast<uint32_t>(std::min(whole, kIdleWait).count()));
        else
            // The window system's wait counts whole milliseconds: the last
            // fraction is slept on the clock, so the frame is not late.
            std::this_thread::sleep_until(due);
    }

    // Sleeps up to `ms` or until the window system has input.
    void wait_for_input(uint32_t ms) {
        // Mouse events held back keep the queue from ever looking empty.
        if (mouse_held_)
            SDL_Delay(ms);
        else
            SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
        queued_ = true;  // whatever came in waits in the queue
    }

    // Delivers what happened in the window since the last look; true when
    // anything did.
    bool take_events(Machine& m, Clock::time_point now) {
        if (now - last_pump_ >= kPumpEvery) {
            SDL_PumpEvents();
            last_pump_ = now;
            queued_ = true;
        }
        if (!queued_) return false;
        bool news = false;
        SDL_Event ev;
        while (next_event(ev)) news = handle_event(m, ev) || news;
        mouse_held_ = button_change_unseen_ && SDL_HasEvents(SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP);
        queued_ = mouse_held_;
        return news;
    }

    // A button change stays the last mouse event the program knows of until
    // a mouse poll has seen it: the motion and buttons behind it wait, so
    // that a press is seen where it happened and a quick release is not lost.
    // Other events go past them.
    bool next_event(SDL_Event& ev) {
        if (!button_change_unseen_)
            return SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
        return SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_MOUSEMOTION - 1) == 1 ||
               SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_MOUSEBUTTONUP + 1, SDL_LASTEVENT) == 1;
    }

    bool handle_event(Machine& m, const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_QUIT:
                // The window's close button is the Quit command. It waits as a
                // request, not a key, so that no open dialog can swallow it.
                m.close_requested = true;
                return true;
            case SDL_DROPFILE:
            case SDL_DROPTEXT:
                // A file dropped on the window waits for the main loop, as a close request does.
                if (ev.type == SDL_DROPFILE && ev.drop.file) m.file_dropped(ev.drop.file);
                SDL_free(ev.drop.file);
                return true;
            case SDL_MOUSEMOTION:
                move_pointer(m, ev.motion.x, ev.motion.y);
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (ev.button.button != SDL_BUTTON_LEFT && ev.button.button != SDL_BUTTON_RIGHT) return false;
                move_pointer(m, ev.button.x, ev.button.y);
                m.button_changed(ev.button.button == SDL_BUTTON_LEFT ? 0 : 1, ev.type == SDL_MOUSEBUTTONDOWN);
                button_change_unseen_ = true;
                return true;
            case SDL_KEYDOWN:
                m.keyboard.shift = shift_bits_from(static_cast<SDL_Keymod>(ev.key.keysym.mod));
                key_down(m, ev.key.keysym);
                return true;
            case SDL_KEYUP:
                m.keyboard.shift = shift_bits_from(static_cast<SDL_Keymod>(ev.key.keysym.mod));
                return true;
            case SDL_TEXTINPUT:
                text_input(m, ev.text.text);
                return true;
            case SDL_WINDOWEVENT:
                // A new size moves the picture; an uncovered window needs drawing
                // again. Not input: the window's own events (it was shown, it
                // got the focus) must not keep a load at the full frame rate.
                update_layout();
                force_present_ = true;
                return false;
            default:
                return false;
        }
    }

    // The window point (wx, wy) as a display pixel; the driver clamps it to its range.
    void move_pointer(Machine& m, int wx, int wy) {
        // Window points and output pixels differ on a high-density screen.
        int64_t ox = win_w_ > 0 ? int64_t{wx} * out_w_ / win_w_ : wx;
        int64_t oy = win_h_ > 0 ? int64_t{wy} * out_h_ / win_h_ : wy;
        int x = static_cast<int>(floor_div((ox - dst_.x) * disp_w_, std::max(dst_.w, 1)));
        int y = static_cast<int>(floor_div((oy - dst_.y) * disp_h_, std::max(dst_.h, 1)));
        m.pointer_moved(x, y);
    }

    void key_down(Machine& m, const SDL_Keysym& ks) {
        auto mod = static_cast<SDL_Keymod>(ks.mod);
        if (ks.sym == SDLK_F11) {  // the host's full screen, never the program's key
            toggle_full_screen();
            return;
        }
        KeyStroke k{named_key(ks.sym, mod & KMOD_NUM), 0, modifiers_from(mod)};
        if (k.key == Key::None) {
            // Characters come as text input, except with Ctrl or Alt, where the
            // key itself counts (Alt+N, Ctrl+X) and no text is typed.
            if (!(mod & (KMOD_CTRL | KMOD_LALT)) || ks.sym <= 0 || ks.sym >= 0x7F) return;
            k.key = Key::Char;
            k.ch = static_cast<uint8_t>(ks.sym);
        }
        if (auto w = bios_word(k)) m.key_typed(*w);
    }

    void text_input(Machine& m, const char* utf8) {
        if (SDL_GetModState() & (KMOD_CTRL | KMOD_LALT)) return;
        std::string_view s(utf8);
        while (!s.empty()) {
            uint8_t ch = cp437_from_unicode(next_utf8(s));
            if (ch == 0) continue;
            KeyStroke k = ch == ' ' ? KeyStroke{Key::Space, 0, 0} : KeyStroke{Key::Char, ch, 0};
            m.key_typed(bios_word(k).value_or(ch));
        }
    }

    // Full screen through the window manager when there is one (it frames the
    // window); without one nobody would carry out that request and the window
    // would keep its size while SDL believes it changed, so the window itself
    // goes frameless over the whole display.
    void toggle_full_screen() {
        if (!window_) return;
        if (full_screen_ == FullScreen::Off) {
            int top = 0, left = 0, bottom = 0, right = 0;
            SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
            SDL_Rect bounds{};
            if (top || left || bottom || right ||
                SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &bounds) != 0) {
                SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
                full_screen_ = FullScreen::ByManager;
            } else {
                SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
                SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
                SDL_SetWindowBordered(window_, SDL_FALSE);
                SDL_SetWindowPosition(window_, bounds.x, bounds.y);
                SDL_SetWindowSize(window_, bounds.w, bounds.h);
                full_screen_ = FullScreen::Frameless;
            }
        } else if (full_screen_ == FullScreen::ByManager) {
            SDL_SetWindowFullscreen(window_, 0);
            full_screen_ = FullScreen::Off;
        } else {
            SDL_SetWindowBordered(window_, SDL_TRUE);
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
            full_screen_ = FullScreen::Off;
        }
        update_layout();
        force_present_ = true;
    }

    // Opens the window when the program enters graphics mode, closes it when it leaves.
    void sync_window(Machine& m) {
        if (!m.gfx.active()) {
            close_window();
            return;
        }
        if (window_ && (disp_w_ != m.display.width || disp_h_ != m.display.height)) close_window();
        if (!window_) open_window(m.display.width, m.display.height);
    }

    int choose_scale(int w, int h) {
        if (const char* s = std::getenv("INKM_SCALE"); s && std::atoi(s) > 0) return std::atoi(s);
        SDL_Rect usable{0, 0, w, h};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
        // Leave room for the window's title bar and frame.
        int scale = std::min(usable.w / w, (usable.h - 48) / h);
        return std::max(scale, 1);
    }

    void open_window(int w, int h) {
        int scale = choose_scale(w, h);
        window_ = SDL_CreateWindow("Inkwellington", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   w * scale, h * scale, SDL_WINDOW_RESIZABLE);
        // Without its window the program would run unseen: it ends and says why.
        if (!window_) no_window();
        set_window_icon(window_);
        disp_w_ = w;
        disp_h_ = h;
        shown_.clear();
        full_screen_ = FullScreen::Off;
        update_layout();
        force_present_ = true;
        SDL_ShowCursor(SDL_DISABLE);
        SDL_StartTextInput();
    }

    // As without a display: the reason on standard error, the status of a
    // graphics mode that cannot be set.
    [[noreturn]] void no_window() {
        std::fprintf(stderr, "Inkwellington: no window can be opened: %s\n", SDL_GetError());
        end_program(10);
    }

    void close_window() {
        if (!window_) return;
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        // Gone from the screen now, not at the next look at the window system.
        SDL_PumpEvents();
    }

    // The picture's place in the window, from the sizes the window has now.
    void update_layout() {
        if (!window_) return;
        SDL_GetWindowSize(window_, &win_w_, &win_h_);
        SDL_GetWindowSizeInPixels(window_, &out_w_, &out_h_);
        set_place(out_w_, out_h_);
    }

    void set_place(int out_w, int out_h) {
        out_w_ = out_w;
        out_h_ = out_h;
        dst_ = fit_display(out_w_, out_h_, disp_w_, disp_h_);
        scaler_.set_place(dst_, disp_w_);
    }

    // Shows the display with the pointer when the frame changed (or the
    // window needs drawing), at most once in `pace`; true when it drew.
    // Only the band of rows that changed goes to the window system: a
    // moving pointer or a growing progress bar costs little.
    bool present_if_due(const Machine& m, Clock::time_point now, Clock::duration pace) {
        if (!window_) return false;
        if (!force_present_ && now - last_check_ < pace) return false;
        last_check_ = now;
        frame_unchecked_ = false;
        Display frame = composite_pointer(m);
        if (!force_present_ && frame.mem == shown_) return false;
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) no_window();
        if (surface->w != out_w_ || surface->h != out_h_ || force_present_) {
            set_place(surface->w, surface->h);
            force_present_ = true;
        }
        const size_t bpr = static_cast<size_t>(frame.bytes_per_row);
        int first = 0, last = frame.height - 1;
        if (!force_present_ && shown_.size() == frame.mem.size()) {
            auto same = [&](int y) {
                return std::memcmp(frame.row(y), shown_.data() + y * bpr, bpr) == 0;
            };
            while (first < last && same(first)) ++first;
            while (last > first && same(last)) --last;
        }
        // Window rows [y0, y1) show display rows first..last.
        const int y0 = dst_.y + static_cast<int>(int64_t{first} * dst_.h / frame.height);
        const int y1 = dst_.y + static_cast<int>(int64_t{last + 1} * dst_.h / frame.height);
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        const uint32_t black = SDL_MapRGB(surface->format, 0, 0, 0);
        const uint32_t white = SDL_MapRGB(surface->format, 255, 255, 255);
        if (force_present_) SDL_FillRect(surface, nullptr, black);
        scaler_.draw_rows(frame, surface, y0, y1, black, white);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (force_present_) {
            SDL_UpdateWindowSurface(window_);
        } else {
            SDL_Rect band{dst_.x, y0, dst_.w, y1 - y0};
            SDL_UpdateWindowSurfaceRects(window_, &band, 1);
        }
        shown_ = std::move(frame.mem);
        force_present_ = false;
        return true;
    }

    void play_square(uint32_t hz, uint32_t ms) {
        if (!audio_ && !audio_failed_) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
                SDL_AudioSpec want{}, have{};
                want.freq = kAudioRate;
                want.format = AUDIO_S16SYS;
                want.channels = 1;
                want.samples = 512;
                audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
                if (audio_) SDL_PauseAudioDevice(audio_, 0);
            }
            audio_failed_ = audio_ == 0;
        }
        if (!audio_ || hz == 0) return;
        size_t n = static_cast<size_t>(kAudioRate) * ms / 1000;
        std::vector<int16_t> samples(n);
        size_t half = std::max<size_t>(kAudioRate / (2 * hz), 1);
        for (size_t i = 0; i < n; ++i) samples[i] = ((i / half) % 2) ? -6000 : 6000;
        SDL_QueueAudio(audio_, samples.data(), static_cast<uint32_t>(n * sizeof(int16_t)));
    }

    enum class FullScreen { Off, ByManager, Frameless };

    SDL_Window* window_ = nullptr;
    int disp_w_ = 0, disp_h_ = 0;
    // Window size in points, output size in pixels, the picture's place in the output.
    int win_w_ = 0, win_h_ = 0, out_w_ = 0, out_h_ = 0;
    SDL_Rect dst_{0, 0, 1, 1};
    FullScreen full_screen_ = FullScreen::Off;
    SDL_Rect windowed_{};
    FrameScaler scaler_;
    // What the window shows: the display memory with the pointer composited.
    std::vector<uint8_t> shown_;
    Clock::time_point last_check_{};
    bool force_present_ = true;
    // Event intake.
    Clock::time_point last_pump_{};
    Clock::time_point last_input_{};
    bool queued_ = false;
    bool button_change_unseen_ = false;
    bool mouse_held_ = false;
    // Whether the program waits for input, from its polls.
    WaitJudge judge_;
    Clock::time_point left_{};  // when the previous poll went back to the program
    // Input came or work ended since the frame was last compared: the next
    // comparison must not wait for the longest sleep.
    bool frame_unchecked_ = false;
    uint32_t start_ = 0;
    SDL_AudioDeviceID audio_ = 0;
    bool audio_failed_ = false;
    bool tone_ = false;
    uint32_t tone_hz_ = 0, tone_start_ = 0;
};

// Why no window can open: no display named, or the one named not reached.
std::string no_display_reason() {
    auto named = [](const char* variable) {
        const char* v = std::getenv(variable);
        return std::string(variable) + (v && *v ? std::string("=") + v : " not set");
    };
    return "no X display or Wayland compositor can be reached (" + named("DISPLAY") + ", " +
           named("WAYLAND_DISPLAY") + ")";
}

}  // namespace

std::unique_ptr<Host> make_sdl_host(std::string& why) {
    // Ctrl-C in the terminal must not become a quit request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A one-bit screen needs no GPU: the window's surface is the window
    // system's own framebuffer (X shared memory), never one a GL renderer
    // makes, so the window opens where GL cannot (a memory limit, no driver).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    name_window_class();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        why = no_display_reason() + ": " + SDL_GetError();
        return nullptr;
    }
    // Where no window system answers, SDL falls back on a video driver that
    // shows nothing: the program would run unseen, for ever. Only asked for
    // by name (SDL_VIDEODRIVER) does such a driver count.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool unseen = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (unseen && !(asked && std::strstr(asked, driver))) {
        SDL_Quit();
        why = no_display_reason();
        return nullptr;
    }
    return std::make_unique<SdlHost>();
}

}  // namespace platform
