// Whether a program that polls for input waits for it or works between its
// polls. Waiting, it polls in a tight loop and spends about as long between
// two polls as a poll takes; working (a row of a picture between two looks
// at the keyboard), many times as long. Each poll that finds nothing new is
// a vote, and a span of them gives the verdict: one poll slowed by the
// system does not decide it, and a few microseconds of polls do.
// Time alone cannot tell a load of narrow rows from waiting: its work
// between two looks at the keyboard can be as short as a poll. What tells
// them apart is what is polled: every loop of the program that waits for
// input looks at the mouse, while work looks only at the keyboard, for Esc.
#pragma once

#include <chrono>

namespace platform {

class WaitJudge {
public:
    using Duration = std::chrono::steady_clock::duration;
    // Polls a verdict rests on.
    static constexpr int kSpanPolls = 64;
    // A poll that came sooner after the one before than this many times its
    // own cost votes "waiting".
    static constexpr int kWaitingShare = 3;
    // Polls of the keyboard alone, one after another, that end a waiting
    // verdict: a waiting loop looks at the mouse at least every other poll.
    static constexpr int kKeyboardRun = 8;

    bool waiting() const { return waiting_; }

    // A poll found nothing new after `program` of the program's own time and
    // cost `host`; `mouse`: it looked at the mouse. True when it completed
    // a span that found the program waiting.
    bool quiet_poll(Duration program, Duration host, bool mouse) {
        ++polls_;
        if (mouse) ++mouse_polls_;
        if (program < kWaitingShare * host) ++votes_;
        if (polls_ < kSpanPolls) return false;
        // Three in four: a waiting loop's polls vary with what it looks at.
        waiting_ = mouse_polls_ > 0 && 4 * votes_ >= 3 * polls_;
        restart_span();
        return waiting_;
    }
    // A poll of a program judged waiting; false once it has looked at the
    // keyboard alone for a run of polls (it has gone to work, a load begun
    // by the input that ended its wait), and it is judged afresh.
    bool still_waiting(bool mouse) {
        keyboard_run_ = mouse ? 0 : keyboard_run_ + 1;
        if (keyboard_run_ >= kKeyboardRun) judge_afresh();
        return waiting_;
    }
    // Input came, or the program worked between two polls: how it polls
    // from now on is judged afresh.
    void judge_afresh() {
        waiting_ = false;
        keyboard_run_ = 0;
        restart_span();
    }
    // A new span; the verdict stands (a frame went out, whose cost is the
    // window's, not the poll's).
    void restart_span() { polls_ = votes_ = mouse_polls_ = 0; }

private:
    bool waiting_ = false;
    int polls_ = 0, votes_ = 0, mouse_polls_ = 0, keyboard_run_ = 0;
};

}  // namespace platform
