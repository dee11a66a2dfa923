// The hashing threads: every part handed over is taken once, never before it was handed over; the
// lowest fault is found whatever the threads' timing; after a fault or a stop the rest is left out;
// small parts go in batches, large ones alone.
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "part_hashing.h"

namespace {

// What the routine saw: how often each part was taken, and whether one was taken too early.
struct Watch {
    std::atomic<uint32_t> handedOver{0};
    std::atomic<uint32_t> early{0};
    std::vector<std::atomic<uint32_t>> taken;
    std::set<uint32_t> faulty;  // answer a fault of their own number + 10
    explicit Watch(uint32_t count) : taken(count) {}
};

uint8_t Observe(PartHashing* hashing, uint32_t index, uint8_t* buffer)
{
    Watch* watch = (Watch*)hashing->job;
    buffer[0] = 1;  // the thread's own buffer is there to use
    buffer[HASH_READ_SIZE - 1] = 1;
    if (index >= watch->handedOver.load())
        watch->early++;
    watch->taken[index]++;
    if (watch->faulty.count(index) != 0)
        return (uint8_t)(index + 10);
    return PART_SOUND;
}

uint32_t OneByte(const void*, uint32_t)
{
    return 1;
}

}  // namespace

TEST(PartHashing, EveryPartHandedOverIsTakenOnceAndNotBefore)
{
    const uint32_t count = 500;
    Watch watch(count);
    PartHashing hashing;
    ASSERT_EQ(1, StartPartHashing(&hashing, count, Observe, &watch));
    EXPECT_GE(hashing.threadCount, 1u);
    EXPECT_LE(hashing.threadCount, MAX_HASH_THREADS);
    for (uint32_t index = 0; index < count; ++index) {
        watch.handedOver = index + 1;
        // Parts of every size: some pass a batch on at once, others gather.
        HandOverPart(&hashing, index % 7 == 0 ? BATCH_BYTES : 100);
    }
    ASSERT_EQ(1, EndPartHashing(&hashing));
    EXPECT_EQ(0u, watch.early.load());
    for (uint32_t index = 0; index < count; ++index)
        EXPECT_EQ(1u, watch.taken[index].load()) << index;
    EXPECT_EQ(count, FirstUnsoundPart(&hashing));
    FreePartHashing(&hashing);
}

TEST(PartHashing, TheLowestFaultIsFoundAndTheRestIsLeftOut)
{
    // Large parts, one per thread at a time, so that the faults are met by different threads.
    const uint32_t count = 40;
    Watch watch(count);
    watch.faulty = {31, 17, 36};
    PartHashing hashing;
    ASSERT_EQ(1, StartPartHashing(&hashing, count, Observe, &watch));
    watch.handedOver = count;
    for (uint32_t index = 0; index < count; ++index)
        HandOverPart(&hashing, BATCH_BYTES);
    ASSERT_EQ(1, EndPartHashing(&hashing));
    ASSERT_EQ(17u, FirstUnsoundPart(&hashing));
    EXPECT_EQ(27, hashing.outcomes[17]);
    for (uint32_t index = 0; index < 17; ++index)
        EXPECT_EQ(PART_SOUND, hashing.outcomes[index]) << index;
    // Parts above a fault are left out once it is known; those taken before keep their outcome.
    for (uint32_t index = 18; index < count; ++index) {
        if (watch.taken[index].load() == 0) {
            EXPECT_EQ(PART_NOT_TAKEN, hashing.outcomes[index]) << index;
        }
    }
    FreePartHashing(&hashing);
}

TEST(PartHashing, AStopLeavesOutWhatWasNotHandedOver)
{
    const uint32_t count = 30;
    Watch watch(count);
    PartHashing hashing;
    ASSERT_EQ(1, StartPartHashing(&hashing, count, Observe, &watch));
    watch.handedOver = 5;
    for (uint32_t index = 0; index < 5; ++index)
        HandOverPart(&hashing, BATCH_BYTES);
    StopPartHashing(&hashing);
    ASSERT_EQ(1, EndPartHashing(&hashing));
    EXPECT_EQ(0u, watch.early.load());
    for (uint32_t index = 5; index < count; ++index) {
        EXPECT_EQ(0u, watch.taken[index].load()) << index;
        EXPECT_EQ(PART_NOT_TAKEN, hashing.outcomes[index]) << index;
    }
    EXPECT_LE(FirstUnsoundPart(&hashing), 5u);
    FreePartHashing(&hashing);
}

TEST(PartHashing, SmallPartsGoInBatchesAndTheCountFollows)
{
    const uint32_t count = 3 * BATCH_PARTS + 1;
    Watch watch(count);
    PartHashing hashing;
    ASSERT_EQ(1, StartPartHashing(&hashing, count, Observe, &watch));
    watch.handedOver = count;
    HandOverAllParts(&hashing, OneByte);
    EXPECT_EQ(4u, hashing.batchCount);
    // Each wait ends with at least one more batch done, so the last sees every part.
    uint32_t done = 0;
    for (uint32_t batch = 0; batch < hashing.batchCount; ++batch) {
        uint32_t now = WaitForHashedParts(&hashing);
        EXPECT_GE(now, done);
        EXPECT_GE(now, batch + 1);
        done = now;
    }
    EXPECT_EQ(count, done);
    ASSERT_EQ(1, EndPartHashing(&hashing));
    EXPECT_EQ(count, FirstUnsoundPart(&hashing));
    FreePartHashing(&hashing);
}
