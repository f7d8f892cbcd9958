#include "platform/wait_judge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using platform::WaitJudge;
using std::chrono::nanoseconds;

struct Poll {
    nanoseconds program, host;
    bool mouse = true;  // the poll looked at the mouse
};

// Feeds one span of polls, the pattern repeated; the verdict after it.
bool verdict_after_span(WaitJudge& j, const std::vector<Poll>& pattern) {
    for (int i = 0; i < WaitJudge::kSpanPolls; ++i) {
        const Poll& p = pattern[static_cast<size_t>(i) % pattern.size()];
        const bool became_waiting = j.quiet_poll(p.program, p.host, p.mouse);
        // Only the span's last poll decides.
        if (i + 1 < WaitJudge::kSpanPolls) {
            EXPECT_FALSE(became_waiting) << "poll " << i;
        }
    }
    return j.waiting();
}

// The loops the window meets: polling in a tight loop is waiting, a row of
// work between polls is working, and a few polls slowed by the system (a
// page fault, another process) do not turn work into waiting.
TEST(WaitJudge, TellsWaitingFromWorking) {
    struct Case {
        const char* what;
        std::vector<Poll> pattern;
        bool waiting;
    };
    const nanoseconds ns{1};
    const Case cases[] = {
        {"a loop that only polls", {{25 * ns, 24 * ns}}, true},
        {"a loop that polls the keyboard and the mouse in turn", {{20 * ns, 25 * ns}, {60 * ns, 25 * ns}}, true},
        {"a row of a picture between two polls", {{2400 * ns, 50 * ns}}, false},
        {"a narrow row", {{200 * ns, 50 * ns}}, false},
        // A load of rows narrower still, its work no longer than a poll:
        // only the keyboard is looked at, for Esc.
        {"the narrowest rows, the keyboard alone between them", {{25 * ns, 24 * ns, false}}, false},
        {"a loop that polls the keyboard and the mouse in turn, keyboard first",
         {{20 * ns, 25 * ns, false}, {60 * ns, 25 * ns}}, true},
        // One poll in eight held up 200 microseconds in the window system:
        // a sum of the times would call this waiting.
        {"rows with slowed polls",
         {{2400 * ns, 200000 * ns}, {2400 * ns, 50 * ns}, {2400 * ns, 50 * ns}, {2400 * ns, 50 * ns},
          {2400 * ns, 50 * ns}, {2400 * ns, 50 * ns}, {2400 * ns, 50 * ns}, {2400 * ns, 50 * ns}},
         false},
        // The other way: a waiting loop preempted now and then still waits.
        {"a waiting loop held up now and then",
         {{300000 * ns, 25 * ns}, {25 * ns, 25 * ns}, {25 * ns, 25 * ns}, {25 * ns, 25 * ns},
          {25 * ns, 25 * ns}, {25 * ns, 25 * ns}, {25 * ns, 25 * ns}, {25 * ns, 25 * ns}},
         true},
    };
    for (const Case& c : cases) {
        WaitJudge j;
        EXPECT_EQ(verdict_after_span(j, c.pattern), c.waiting) << c.what;
    }
}

// Input makes the program's next polls a span of their own: the verdict
// waits for them, and a program that answered by starting work (a load) is
// never put to sleep on the strength of its polls before.
TEST(WaitJudge, InputIsJudgedAfresh) {
    const nanoseconds ns{1};
    WaitJudge j;
    ASSERT_TRUE(verdict_after_span(j, {{25 * ns, 24 * ns}}));
    j.judge_afresh();
    EXPECT_FALSE(j.waiting());
    EXPECT_FALSE(verdict_after_span(j, {{2400 * ns, 50 * ns}}));
    // Back to polling: waiting again after one span.
    EXPECT_TRUE(verdict_after_span(j, {{25 * ns, 24 * ns}}));
}

// A new span (a frame went out) keeps the verdict and counts its polls anew.
TEST(WaitJudge, RestartKeepsVerdict) {
    const nanoseconds ns{1};
    WaitJudge j;
    ASSERT_TRUE(verdict_after_span(j, {{25 * ns, 24 * ns}}));
    j.restart_span();
    EXPECT_TRUE(j.waiting());
    // Half a span of work, a restart, then a whole span of waiting: the work
    // before the restart does not count.
    for (int i = 0; i < WaitJudge::kSpanPolls / 2; ++i) j.quiet_poll(2400 * ns, 50 * ns, true);
    j.restart_span();
    EXPECT_TRUE(verdict_after_span(j, {{25 * ns, 24 * ns}}));
}

// A waiting program that stops looking at the mouse has gone to work (the
// input that ended its wait began a load): it is judged afresh, and so no
// row of the load waits for a frame. Keyboard and mouse in turn go on waiting.
TEST(WaitJudge, TheKeyboardAloneEndsTheWait) {
    const nanoseconds ns{1};
    WaitJudge j;
    ASSERT_TRUE(verdict_after_span(j, {{25 * ns, 24 * ns}}));
    for (int i = 0; i < 10 * WaitJudge::kKeyboardRun; ++i) ASSERT_TRUE(j.still_waiting(i % 2 == 0)) << "poll " << i;
    ASSERT_TRUE(j.still_waiting(true));
    for (int i = 1; i < WaitJudge::kKeyboardRun; ++i) ASSERT_TRUE(j.still_waiting(false)) << "poll " << i;
    EXPECT_FALSE(j.still_waiting(false));
    EXPECT_FALSE(j.waiting());
}

}  // namespace
