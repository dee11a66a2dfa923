// The exchange buffer is the setting, bounded by one part's data.
#include <gtest/gtest.h>

#include <cstring>

#include "file_transfer.h"

TEST(ExchangeBufferSize, IsTheSettingBoundedByOnePartsData)
{
    struct Case {
        uint32_t megabytes;
        uint32_t partSize;
        uint32_t expected;
    };
    const Case cases[] = {
        {2048, 2147483648u, 2147483631u}, {16, 1048576u, 1048559u}, {16, 2147483648u, 16777216u}, {1, 18u, 1u},
        {16, 16777233u, 16777216u},  // one part's data exactly the setting
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ExchangeBufferSize(c.megabytes << 20, c.partSize))
            << c.megabytes << " MB, part size " << c.partSize;
}

// The buffer must be usable over its whole size, and start in step with a part's data (the header's
// length past a cache line), which is what makes the kernel's copies to and from part files fast.
TEST(AllocateExchangeBuffer, GivesTheWholeSizeInStepWithPartData)
{
    const uint32_t sizes[] = {1u, 4096u, 16777216u};
    for (uint32_t size : sizes) {
        uint32_t got = size;
        uint8_t* buffer = AllocateExchangeBuffer(&got);
        ASSERT_NE(nullptr, buffer) << size;
        EXPECT_EQ(size, got);
        EXPECT_EQ(17u, reinterpret_cast<uintptr_t>(buffer) % 64) << size;
        std::memset(buffer, 0xA5, size);
        EXPECT_EQ(0xA5, buffer[size - 1]);
        FreeExchangeBuffer(buffer);
    }
    FreeExchangeBuffer(nullptr);
}

// The largest setting with the largest parts: a 64-bit process gets the whole 2 GiB less 17 bytes. A
// 32-bit one never holds that in one piece; large-address-aware, on a 64-bit system (Wine's prefix
// holds both), it has room for at least half of it, where without the flag it had less than 512 MiB.
TEST(AllocateExchangeBuffer, TakesHalvesOfTheLargestBufferWhereItDoesNotFit)
{
    const uint32_t largest = 2147483631u;
    uint32_t got = largest;
    uint8_t* buffer = AllocateExchangeBuffer(&got);
    ASSERT_NE(nullptr, buffer);
    if (sizeof(void*) == 8) {
        EXPECT_EQ(largest, got);
    } else {
        EXPECT_TRUE(got == largest / 2 || got == largest) << got;
    }
    EXPECT_EQ(17u, reinterpret_cast<uintptr_t>(buffer) % 64);
    buffer[0] = 1;
    buffer[got - 1] = 2;
    EXPECT_EQ(2, buffer[got - 1]);
    FreeExchangeBuffer(buffer);
}
