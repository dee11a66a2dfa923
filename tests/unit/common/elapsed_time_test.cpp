// The summaries' duration: whole seconds, never negative.
#include <ctime>

#include <gtest/gtest.h>

#include "elapsed_time.h"

// Starts are set relative to the running clock, so the past one may read up to two seconds over
// 3725.
TEST(ElapsedSeconds, CountsWholeSecondsSinceTheStart)
{
    uint32_t seconds = ElapsedSeconds(time(nullptr) - 3725);
    EXPECT_GE(seconds, 3725u);
    EXPECT_LE(seconds, 3727u);
}

TEST(ElapsedSeconds, ClockSetBackCountsAsNoTime)
{
    EXPECT_EQ(0u, ElapsedSeconds(time(nullptr) + 600));
}
