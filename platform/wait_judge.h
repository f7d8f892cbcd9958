// Whether a program that polls for input waits for it or works between its
// polls. Waiting, it polls in a tight loop and spends about as long between
// two polls as a poll takes; working (a row of a picture between two looks
// at the keyboard), many times as long. Each poll that finds nothing new is
// a vote, and a span of them gives the verdict: one poll slowed by the
// system does not decide it, and a few microseconds of polls do.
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

    bool waiting() const { return waiting_; }

    // A poll found nothing new after `program` of the program's own time and
    // cost `host`. True when it completed a span that found the program
    // waiting.
    bool quiet_poll(Duration program, Duration host) {
        ++polls_;
        if (program < kWaitingShare * host) ++votes_;
        if (polls_ < kSpanPolls) return false;
        // Three in four: a waiting loop's polls vary with what it looks at.
        waiting_ = 4 * votes_ >= 3 * polls_;
        restart_span();
        return waiting_;
    }
    // Input came, or the program worked between two polls: how it polls
    // from now on is judged afresh.
    void judge_afresh() {
        waiting_ = false;
        restart_span();
    }
    // A new span; the verdict stands (a frame went out, whose cost is the
    // window's, not the poll's).
    void restart_span() { polls_ = votes_ = 0; }

private:
    bool waiting_ = false;
    int polls_ = 0, votes_ = 0;
};

}  // namespace platform
