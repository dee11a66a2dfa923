// Which paths name a start part: at least one character, then ".pz00000" with the letters in any case.
#include <gtest/gtest.h>

#include "start_part_suffix.h"

struct SuffixCase {
    const char* path;
    uint8_t expected;
};

TEST(HasStartPartSuffix, AcceptsOnlyAStartPartName)
{
    const SuffixCase cases[] = {
        {"/data/film.mkv.pz00000", 1},
        {"a.pz00000", 1},  // the shortest start part name: its target is "a"
        {".pz00000", 0},   // nothing before the suffix
        {"", 0},
        {"pz00000", 0},
        {"film.PZ00000", 1},
        {"film.Pz00000", 1},
        {"film.pZ00000", 1},
        {"film.pz00001", 0},  // a further part
        {"film.pz0000O", 0},  // a letter O for the last zero
        {"film.pzO0000", 0},
        {"film.px00000", 0},
        {"film,pz00000", 0},   // the dot must be a dot
        {"film.pz00000 ", 0},  // nothing may follow the suffix
        {"film.pz000000", 0},  // one zero too many moves the dot
        {"film.qz00000", 0},
        {"film.p\xDA"
         "00000",
         0},  // a byte above 0x7F is no letter of the suffix
    };
    for (const SuffixCase& c : cases)
        EXPECT_EQ(c.expected, HasStartPartSuffix(c.path)) << "path \"" << c.path << "\"";
}
