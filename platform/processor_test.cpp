#include "platform/processor.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace {

TEST(UsableProcessors, AreThoseTheProcessMayRunOn) {
    // Narrowed to one processor, as a taskset or a cpuset would, and
    // widened back: the count follows the affinity, never past it.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const unsigned before = platform::usable_processors();
    EXPECT_GE(before, 1u);
    EXPECT_LE(before, static_cast<unsigned>(CPU_COUNT(&all)));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(platform::usable_processors(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(platform::usable_processors(), before);
}

}  // namespace
