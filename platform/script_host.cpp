/*
 * Plays a text script to the machine in place of a user, on a virtual clock. parse_script turns
 * each line into one or more simple actions, queue appends them, and pump applies them when the
 * program asks for mouse or keyboard input. Each applied action sets a gate that says what must
 * happen before the next one: a mouse poll, a key read, a further input request or a moment on the
 * clock. The clock moves by one for a pump that applies nothing and by the length of each delay,
 * so real time plays no part.
 */
#include "platform/script_host.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/files.h"
#include "platform/keys.h"

namespace platform {

namespace {

// A virtual minute and a half of polls without any action applied means the
// program is waiting for something the script will never give.
constexpr uint64_t kStallPumps = 20'000'000;
// How long a key may lie unread before the script goes on anyway, so that a program that reads no
// keys does not block it.
constexpr uint32_t kUnreadKeyMs = 100;

// The words are views into the given text, which must outlive them. Runs of blanks give no empty
// words.
std::vector<std::string_view> split_words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        if (j > i) words.push_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

// The whole word must be a number that fits: "-5" passes, while "12x" fails because parsing stops
// before its end.
bool to_int(std::string_view w, int& v) {
    auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

// A key name knows only one Shift, shown here as the left one; hold and free tell the two apart.
uint8_t shift_bits_of(uint8_t mods) {
    uint8_t bits = 0;
    if (mods & kShift) bits |= kLeftShiftBit;
    if (mods & kCtrl) bits |= kCtrlBit;
    if (mods & kAlt) bits |= kAltBit;
    return bits;
}

std::optional<uint8_t> modifier_bit(std::string_view w) {
    if (w == "lshift") return kLeftShiftBit;
    if (w == "rshift") return kRightShiftBit;
    if (w == "ctrl") return kCtrlBit;
    if (w == "alt") return kAltBit;
    return std::nullopt;
}

std::optional<int> button_of(std::string_view w) {
    if (w == "left") return 0;
    if (w == "right") return 1;
    return std::nullopt;
}

}  // namespace

// Stops at the first bad line and names it in the error, but the actions of the lines before it
// are already in `out`.
bool parse_script(std::string_view text, std::vector<ScriptAction>& out, std::string& error) {
    int line_no = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // The last line may lack a newline; then everything is taken, since npos + 1 would wrap to
        // 0 and the loop would never end.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(line_no) + ": " + why;
            return false;
        };
        // "type" takes the rest of the line as it stands, '#' included.
        size_t lead = line.find_first_not_of(" \t");
        if (lead != std::string_view::npos && line.substr(lead).starts_with("type ")) {
            // Exactly one blank after the verb is dropped, so further blanks, trailing ones too,
            // are typed as spaces.
            std::string_view rest = line.substr(lead + 5);
            while (!rest.empty()) {
                char32_t c = next_utf8(rest);
                uint8_t ch = cp437_from_unicode(c);
                if (ch == 0) return fail("no key types this character");
                KeyStroke k{Key::Char, ch, 0};
                if (ch == ' ') k = KeyStroke{Key::Space, 0, 0};
                ScriptAction a;
                a.kind = ScriptAction::Kind::Key;
                // A character without a BIOS key word is sent as its bare code, with nothing in
                // the high byte.
                a.word = bios_word(k).value_or(ch);
                a.line = line_no;
                out.push_back(a);
            }
            continue;
        }
        if (size_t hash = line.find('#'); hash != std::string_view::npos) {
            // A lone '#' after "key" is the key itself, not a comment.
            auto before = split_words(line.substr(0, hash));
            // "key #" leaves just "key" before the hash, so the line stays whole; "key a # note"
            // is cut down to "key a".
            bool key_hash = before.size() == 1 && before[0] == "key";
            if (!key_hash) line = line.substr(0, hash);
        }
        auto w = split_words(line);
        if (w.empty()) continue;
        // Each push_back below copies this one value, so a later action of the same line keeps the
        // position and button set for an earlier one.
        ScriptAction a;
        a.line = line_no;
        std::string_view verb = w[0];
        if (verb == "move" || verb == "click") {
            if (w.size() < 3 || !to_int(w[1], a.x) || !to_int(w[2], a.y))
                return fail(std::string(verb) + " needs X Y");
            int button = 0;
            if (w.size() > 3) {
                if (verb == "move" || w.size() > 4 || w[3] != "right")
                    return fail("unexpected words after " + std::string(verb) + " X Y");
                button = 1;
            }
            a.kind = ScriptAction::Kind::Move;
            out.push_back(a);
            // A click is a move, a press and a release. As separate actions each gets its own
            // gate, so the program can poll the mouse between press and release.
            if (verb == "click") {
                a.kind = ScriptAction::Kind::Down;
                a.button = button;
                out.push_back(a);
                a.kind = ScriptAction::Kind::Up;
                out.push_back(a);
            }
        } else if (verb == "down" || verb == "up") {
            auto b = w.size() == 2 ? button_of(w[1]) : std::nullopt;
            if (!b) return fail(std::string(verb) + " needs left or right");
            a.kind = verb == "down" ? ScriptAction::Kind::Down : ScriptAction::Kind::Up;
            a.button = *b;
            out.push_back(a);
        } else if (verb == "drag") {
            int x1, y1, x2, y2, steps = 8, button = 0;
            if (w.size() < 5 || !to_int(w[1], x1) || !to_int(w[2], y1) || !to_int(w[3], x2) ||
                !to_int(w[4], y2))
                return fail("drag needs X1 Y1 X2 Y2");
            // The options may come in either order. "steps" without a positive number after it
            // falls through to the error.
            for (size_t i = 5; i < w.size(); ++i) {
                if (w[i] == "right") {
                    button = 1;
                } else if (w[i] == "steps" && i + 1 < w.size() && to_int(w[i + 1], steps) &&
                           steps > 0) {
                    ++i;
                } else {
                    return fail("drag takes only [right] [steps N] after its points");
                }
            }
            a.kind = ScriptAction::Kind::Move;
            a.x = x1;
            a.y = y1;
            out.push_back(a);
            a.kind = ScriptAction::Kind::Down;
            a.button = button;
            out.push_back(a);
            for (int i = 1; i <= steps; ++i) {
                a.kind = ScriptAction::Kind::Move;
                // Multiplying before dividing makes the last step land exactly on the end point:
                // from 0 to 100 in 8 steps gives 12, 25, 37 and so on up to 100, where adding 100
                // / 8 = 12 each time would stop at 96.
                a.x = x1 + (x2 - x1) * i / steps;
                a.y = y1 + (y2 - y1) * i / steps;
                out.push_back(a);
            }
            a.kind = ScriptAction::Kind::Up;
            out.push_back(a);
        } else if (verb == "key") {
            auto k = w.size() == 2 ? parse_key_name(w[1]) : std::nullopt;
            auto word = k ? bios_word(*k) : std::nullopt;
            // Covers both a name that is not a key and a key that has no BIOS word. Past this
            // point k is known to hold a value.
            if (!word) return fail("unknown key");
            a.kind = ScriptAction::Kind::Key;
            a.word = *word;
            a.shift = shift_bits_of(k->mods);
            out.push_back(a);
        } else if (verb == "hold" || verb == "free") {
            auto bit = w.size() == 2 ? modifier_bit(w[1]) : std::nullopt;
            if (!bit) return fail(std::string(verb) + " needs lshift, rshift, ctrl or alt");
            a.kind = verb == "hold" ? ScriptAction::Kind::Hold : ScriptAction::Kind::Free;
            a.shift = *bit;
            out.push_back(a);
        } else if (verb == "wait") {
            int ms;
            // A negative number must be refused before the cast, which would turn -1 into a wait
            // of over 49 days.
            if (w.size() != 2 || !to_int(w[1], ms) || ms < 0) return fail("wait needs MS");
            a.kind = ScriptAction::Kind::Wait;
            a.ms = static_cast<uint32_t>(ms);
            out.push_back(a);
        } else if (verb == "snap") {
            if (w.size() != 2) return fail("snap needs FILE");
            a.kind = ScriptAction::Kind::Snap;
            a.file = std::string(w[1]);
            out.push_back(a);
        } else {
            return fail("unknown action \"" + std::string(verb) + "\"");
        }
    }
    return true;
}

bool write_pbm(const Display& d, const std::string& path) {
    return write_pbm(path, d.width, d.height, [&d](int y) { return d.row(y); });
}

ScriptHost::ScriptHost(std::string log_path) : log_path_(std::move(log_path)) {
    // Running out of actions passes 3 to end_program and a stall passes 4, so the two endings can
    // be told apart.
    on_exhausted = [] { end_program(3); };
    // Empties the log of an earlier run; log() only ever appends.
    if (!log_path_.empty()) std::ofstream(log_path_, std::ios::trunc);
}

// All or nothing: the script is parsed into a list of its own first, so a bad line leaves the
// queued actions as they were.
bool ScriptHost::queue(std::string_view script_text, std::string& error) {
    std::vector<ScriptAction> parsed;
    if (!parse_script(script_text, parsed, error)) return false;
    actions_.insert(actions_.end(), parsed.begin(), parsed.end());
    return true;
}

void ScriptHost::queue(std::string_view script_text) {
    std::string error;
    if (!queue(script_text, error)) throw std::invalid_argument("bad script: " + error);
}

// Tells whether the last applied action has had its effect on the program, so that the next may
// follow.
bool ScriptHost::gate_open(const Machine& m) const {
    switch (gate_) {
        case Gate::Open: return true;
        case Gate::MousePoll: return mouse_polled_;
        case Gate::Request: return requested_;
        case Gate::KeyRead:
            // With a key typed at clock 500 and never read, the gate opens at 600.
            return m.keyboard.buffer.empty() || clock_ - gate_clock_ >= kUnreadKeyMs;
        case Gate::Clock: return clock_ >= gate_clock_;
    }
    return true;
}

// Puts one action into the machine and chooses the gate for the one after it. A snap sets no gate,
// so the next action follows within the same request.
void ScriptHost::apply(Machine& m, const ScriptAction& a) {
    // A key's own modifiers show only until the next action.
    m.keyboard.shift = held_shift_;
    gate_ = Gate::Open;
    switch (a.kind) {
        case ScriptAction::Kind::Move:
            m.pointer_moved(a.x, a.y);
            gate_ = Gate::MousePoll;
            break;
        case ScriptAction::Kind::Down:
        case ScriptAction::Kind::Up:
            m.button_changed(a.button, a.kind == ScriptAction::Kind::Down);
            gate_ = Gate::MousePoll;
            break;
        case ScriptAction::Kind::Key:
            m.key_typed(a.word);
            // The key's modifiers are added to the held ones but not stored in held_shift_: a Ctrl
            // key typed while lshift is held shows both, and the next action goes back to lshift
            // alone.
            m.keyboard.shift = static_cast<uint8_t>(held_shift_ | a.shift);
            gate_ = Gate::KeyRead;
            // For a key this is the moment it was typed; for a wait it is the moment the wait is
            // over.
            gate_clock_ = clock_;
            break;
        // The program sees a modifier only in the shift state, read between
        // its input requests; the next action waits for a later request, so
        // a loop that reads the modifiers before the position sees a hold
        // before the move that follows it.
        case ScriptAction::Kind::Hold:
            held_shift_ |= a.shift;
            m.keyboard.shift = held_shift_;
            gate_ = Gate::Request;
            break;
        case ScriptAction::Kind::Free:
            held_shift_ = static_cast<uint8_t>(held_shift_ & ~a.shift);
            m.keyboard.shift = held_shift_;
            gate_ = Gate::Request;
            break;
        case ScriptAction::Kind::Wait:
            gate_ = Gate::Clock;
            gate_clock_ = clock_ + a.ms;
            break;
        case ScriptAction::Kind::Snap:
            // A picture that cannot be written is logged and the script goes on.
            if (!write_pbm(m.display, a.file)) log("snap failed " + a.file);
            break;
    }
    // Requests made before this action must not open its gate. If a keyboard request applies a
    // move, the next mouse request only marks the position as polled, and the input request after
    // that lets the next action in.
    mouse_polled_ = false;
    requested_ = false;
}

// Applies actions until one shuts its gate, so several can take effect at the same clock time.
// Returns whether there was at least one.
bool ScriptHost::advance(Machine& m) {
    bool applied = false;
    while (gate_open(m)) {
        if (next_ >= actions_.size()) {
            // Takes back the modifiers of a last typed key before the script is declared over.
            m.keyboard.shift = held_shift_;
            // If the handler returns, it is called again at each later input request, because the
            // gate stays open.
            on_exhausted();
            return applied;
        }
        apply(m, actions_[next_++]);
        applied = true;
    }
    return applied;
}

void ScriptHost::pump(Machine& m, Service s) {
    // Only a request for input applies actions. The shift state is read by a
    // tool between seeing a release and drawing its figure: it shows what is
    // held, but must not let the next action (a snap, a free) in early.
    const bool asks_for_input = s == Service::Mouse || s == Service::Keyboard;
    if (asks_for_input && advance(m)) {
        idle_pumps_ = 0;
    } else {
        // Time stands still in a pump that applies something. The other requests count one each,
        // so a wait also ends for a program that only polls.
        ++clock_;
        if (++idle_pumps_ > kStallPumps) {
            // The line of the last applied action, counted within its own script text; 0 when none
            // was applied yet.
            int line = next_ > 0 ? actions_[next_ - 1].line : 0;
            log("stall after line " + std::to_string(line));
            end_program(4);
        }
    }
    // Set after advancing: the action that follows waits for the input
    // request after the one that saw this one.
    if (s == Service::Mouse) mouse_polled_ = true;
    // Mouse and keyboard requests both count here, but a gate waiting for a mouse poll needs the
    // flag above.
    if (asks_for_input) requested_ = true;
}

// A pause only lets time pass; what falls due is applied at the next input request.
void ScriptHost::delay(Machine&, uint32_t ms) { clock_ += ms; }

void ScriptHost::tone_on(uint32_t hz) {
    tone_ = true;
    tone_hz_ = hz;
    tone_start_ = clock_;
}

void ScriptHost::tone_off() {
    if (!tone_) return;
    tone_ = false;
    // Logged only at the end, when the length is known: 440 Hz, a delay of 200 and then off gives
    // "beep 440 200".
    log("beep " + std::to_string(tone_hz_) + " " + std::to_string(clock_ - tone_start_));
}

// Lines are kept in memory even without a log file. Opening and closing the file for each line
// gets it written before a later end_program.
void ScriptHost::log(std::string_view line) {
    log_lines_.emplace_back(line);
    if (!log_path_.empty()) {
        std::ofstream f(log_path_, std::ios::app);
        f << line << '\n';
    }
}

void ScriptHost::print(std::string_view text) {
    printed_.emplace_back(text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::unique_ptr<Host> make_script_host_from_file(const std::string& script_path,
                                                 const std::string& log_path, std::string& error) {
    std::ifstream in(script_path, std::ios::binary);
    if (!in) {
        error = "cannot read the script " + script_path;
        return nullptr;
    }
    std::stringstream ss;
    // An empty file puts ss in a failed state, but its text is still empty and is queued as a
    // script with no actions.
    ss << in.rdbuf();
    // Creating the host already clears the log, so a script that then fails to parse leaves an
    // empty log, while an unreadable one leaves the old log alone.
    auto host = std::make_unique<ScriptHost>(log_path);
    if (!host->queue(ss.str(), error)) {
        error = script_path + ": " + error;
        return nullptr;
    }
    return host;
}

}  // namespace platform
