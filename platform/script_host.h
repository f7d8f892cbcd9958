// The script host: no window. It plays a script of input actions against
// the program's polls on a virtual clock, writes snapshots of the display
// and logs beeps, pointer shapes and the exit.
//
//   move X Y | down left|right | up left|right | click X Y [right]
//   drag X1 Y1 X2 Y2 [right] [steps N] | key NAME | type TEXT
//   hold lshift|rshift|ctrl|alt | free ... | wait MS | snap FILE
//
// Pacing: actions are applied only when the program asks for input (reads
// the buttons or the position, checks or reads a key); a shift-state read, a
// delay and the other driver calls apply nothing. The first action waits for
// the first such request, and each later one until the previous action has
// been seen: a mouse action by a mouse read (the next action then comes at a
// later request, so a tool that saw a release draws its figure first), a
// key by being read (or after 100 virtual ms unread), a hold or free by one
// request, a wait by the clock. A key's prefixes show in the shift state
// until the next action. Every poll that applies nothing moves the clock by
// 1 ms; delays move it by their length.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace platform {

struct ScriptAction {
    enum class Kind { Move, Down, Up, Key, Hold, Free, Wait, Snap };
    Kind kind = Kind::Move;
    int x = 0, y = 0;
    int button = 0;         // Down, Up: 0 left, 1 right
    uint16_t word = 0;      // Key: the BIOS word
    uint8_t shift = 0;      // Key: shift-state bits shown with it; Hold/Free: the bit
    uint32_t ms = 0;        // Wait
    std::string file;       // Snap
    int line = 0;           // where the action came from
};

// Parses a script; click, drag and type expand into their single actions.
// On a bad line answers false with "line N: why" in `error`.
bool parse_script(std::string_view text, std::vector<ScriptAction>& out, std::string& error);

// Writes the display as a raw PBM (P4, 1 = black).
bool write_pbm(const Display& d, const std::string& path);

class ScriptHost : public Host {
public:
    explicit ScriptHost(std::string log_path = "");

    // Appends actions; false with the reason when the text does not parse.
    bool queue(std::string_view script_text, std::string& error);
    // Test convenience: queues and fails loudly on a bad script.
    void queue(std::string_view script_text);

    // What happens when the script is used up and the program polls again.
    // Default: end the process with status 3.
    std::function<void()> on_exhausted;

    const std::vector<std::string>& log_lines() const { return log_lines_; }
    std::string last_printed() const { return printed_.empty() ? "" : printed_.back(); }
    size_t pending_actions() const { return actions_.size() - next_; }

    void pump(Machine& m, Service s) override;
    void delay(Machine& m, uint32_t ms) override;
    uint32_t now_ms() override { return clock_; }
    void tone_on(uint32_t hz) override;
    void tone_off() override;
    void log(std::string_view line) override;
    void print(std::string_view text) override;

private:
    enum class Gate { Open, MousePoll, Request, KeyRead, Clock };
    bool gate_open(const Machine& m) const;
    void apply(Machine& m, const ScriptAction& a);
    // At a request for input: applies every action whose gate is open; a
    // used-up script ends the program.
    bool advance(Machine& m);

    std::vector<ScriptAction> actions_;
    size_t next_ = 0;
    Gate gate_ = Gate::Open;
    uint32_t gate_clock_ = 0;
    bool mouse_polled_ = false;  // a mouse read since the last action
    bool requested_ = false;     // an input request since the last action
    uint8_t held_shift_ = 0;
    uint64_t idle_pumps_ = 0;
    uint32_t clock_ = 0;
    uint32_t tone_hz_ = 0;
    uint32_t tone_start_ = 0;
    bool tone_ = false;
    std::string log_path_;
    std::vector<std::string> log_lines_;
    std::vector<std::string> printed_;
};

std::unique_ptr<Host> make_script_host_from_file(const std::string& script_path,
                                                 const std::string& log_path, std::string& error);

}  // namespace platform
