#include "platform/sdl_host.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace platform {

namespace {

constexpr uint32_t kFrameMs = 16;  // about 60 presentations a second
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

class SdlHost : public Host {
public:
    SdlHost() { start_ = SDL_GetTicks(); }
    ~SdlHost() override {
        close_window();
        if (audio_) SDL_CloseAudioDevice(audio_);
        SDL_Quit();
    }

    void pump(Machine& m, Service s) override {
        bool news = handle_events(m);
        // The mouse service reads the state right after this: it sees the change.
        if (s == Service::Mouse) button_change_unseen_ = false;
        sync_window(m);
        bool presented = present_if_due(m);
        // An idle poll waits briefly so that a waiting program uses almost no CPU.
        if (!news && !presented) SDL_Delay(1);
    }

    void delay(Machine& m, uint32_t ms) override {
        uint32_t end = SDL_GetTicks() + ms;
        for (;;) {
            handle_events(m);
            sync_window(m);
            present_if_due(m);
            uint32_t now = SDL_GetTicks();
            if (static_cast<int32_t>(end - now) <= 0) break;
            SDL_Delay(std::min<uint32_t>(end - now, 2));
        }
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

    void print(std::string_view text) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

private:
    bool handle_events(Machine& m) {
        bool any = false;
        SDL_Event ev;
        SDL_PumpEvents();
        while (SDL_PeepEvents(&ev, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
            // A quick click gives its press and release in one batch: hold the
            // release back until a mouse poll has seen the press.
            bool button = ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP;
            if (button && button_change_unseen_) break;
            SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
            any = true;
            switch (ev.type) {
                case SDL_QUIT:
                    m.key_typed(0x1000);  // the window's close button is Alt+Q, Quit
                    break;
                case SDL_MOUSEMOTION:
                    m.pointer_moved(ev.motion.x, ev.motion.y);
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (ev.button.button == SDL_BUTTON_LEFT || ev.button.button == SDL_BUTTON_RIGHT) {
                        m.pointer_moved(ev.button.x, ev.button.y);
                        m.button_changed(ev.button.button == SDL_BUTTON_LEFT ? 0 : 1,
                                         ev.type == SDL_MOUSEBUTTONDOWN);
                        button_change_unseen_ = true;
                    }
                    break;
                case SDL_KEYDOWN:
                    m.keyboard.shift = shift_bits_from(static_cast<SDL_Keymod>(ev.key.keysym.mod));
                    key_down(m, ev.key.keysym);
                    break;
                case SDL_KEYUP:
                    m.keyboard.shift = shift_bits_from(static_cast<SDL_Keymod>(ev.key.keysym.mod));
                    break;
                case SDL_TEXTINPUT:
                    text_input(m, ev.text.text);
                    break;
                case SDL_WINDOWEVENT:
                    if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) force_present_ = true;
                    break;
                default: break;
            }
        }
        return any;
    }

    void key_down(Machine& m, const SDL_Keysym& ks) {
        auto mod = static_cast<SDL_Keymod>(ks.mod);
        if (ks.sym == SDLK_F11) {  // the host's full screen, never the program's key
            if (window_) {
                bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            }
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

    // Opens the window when the program enters graphics mode, closes it when it leaves.
    void sync_window(Machine& m) {
        if (!m.gfx.active()) {
            close_window();
            return;
        }
        if (window_ && (tex_w_ != m.display.width || tex_h_ != m.display.height)) close_window();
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
        if (!window_) return;
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        SDL_RenderSetLogicalSize(renderer_, w, h);
        SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, w, h);
        tex_w_ = w;
        tex_h_ = h;
        pixels_.assign(static_cast<size_t>(w) * h, 0);
        last_.clear();
        force_present_ = true;
        SDL_ShowCursor(SDL_DISABLE);
        SDL_StartTextInput();
    }

    void close_window() {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
    }

    bool present_if_due(const Machine& m) {
        if (!texture_) return false;
        uint32_t now = SDL_GetTicks();
        if (!force_present_ && now - last_present_ < kFrameMs) return false;
        Display frame = composite_pointer(m);
        if (!force_present_ && frame.mem == last_) return false;
        for (int y = 0; y < frame.height; ++y) {
            const uint8_t* row = frame.row(y);
            uint32_t* out = pixels_.data() + static_cast<size_t>(y) * frame.width;
            for (int x = 0; x < frame.width; ++x)
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFFFFFFu : 0xFF000000u;
        }
        SDL_UpdateTexture(texture_, nullptr, pixels_.data(), frame.width * 4);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        last_ = std::move(frame.mem);
        last_present_ = now;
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

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int tex_w_ = 0, tex_h_ = 0;
    std::vector<uint32_t> pixels_;
    std::vector<uint8_t> last_;
    uint32_t last_present_ = 0;
    bool force_present_ = true;
    uint32_t start_ = 0;
    SDL_AudioDeviceID audio_ = 0;
    bool audio_failed_ = false;
    bool button_change_unseen_ = false;
    bool tone_ = false;
    uint32_t tone_hz_ = 0, tone_start_ = 0;
};

}  // namespace

std::unique_ptr<Host> make_sdl_host(std::string& why) {
    // Ctrl-C in the terminal must not become a quit request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    return std::make_unique<SdlHost>();
}

}  // namespace platform
