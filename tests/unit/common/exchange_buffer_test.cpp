// The exchange buffer is the setting, bounded by one part's data.
#include <gtest/gtest.h>

#include "file_transfer.h"

TEST(ExchangeBufferSize, IsTheSettingBoundedByOnePartsData)
{
    struct Case {
        uint32_t megabytes;
        uint32_t partSize;
        uint32_t expected;
    };
    const Case cases[] = {
        {2048, 2147483648u, 2147483631u},
        {16, 1048576u, 1048559u},
        {16, 2147483648u, 16777216u},
        {1, 18u, 1u},
        {16, 16777233u, 16777216u},  // one part's data exactly the setting
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ExchangeBufferSize(c.megabytes << 20, c.partSize))
            << c.megabytes << " MB, part size " << c.partSize;
}
