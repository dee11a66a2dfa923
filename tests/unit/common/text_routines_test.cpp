// The in-place text routines against their edge cases.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "text_routines.h"

namespace {

enum Routine { DELETE, INSERT, TRIM_LEFT, TRIM_RIGHT, TRIM, STRIP_QUOTES };

struct EditCase {
    Routine routine;
    const char* before;
    uint32_t position;
    uint32_t n;
    char c;
    const char* after;
};

const EditCase editCases[] = {
    {DELETE, "abcdef", 2, 2, 0, "abef"},
    {DELETE, "abcdef", 6, 1, 0, "abcdef"},  // position = length: nothing
    {DELETE, "abcdef", 9, 1, 0, "abcdef"},  // beyond the end: nothing
    {DELETE, "abcdef", 3, 100, 0, "abc"},   // n beyond the rest cuts at position
    {DELETE, "abcdef", 1, 0, 0, "abcdef"},
    {DELETE, "abcdef", 0, 6, 0, ""},
    {DELETE, "", 0, 1, 0, ""},
    {INSERT, "abef", 2, 2, 'x', "abxxef"},
    {INSERT, "abc", 3, 2, '-', "abc--"},  // position = length appends
    {INSERT, "abc", 4, 2, '-', "abc"},    // beyond the end: nothing
    {INSERT, "abc", 0, 1, '>', ">abc"},
    {INSERT, "abc", 1, 0, '-', "abc"},
    {INSERT, "", 0, 3, 'z', "zzz"},
    {TRIM_LEFT, "   a b ", 0, 0, 0, "a b "},
    {TRIM_LEFT, "\t a", 0, 0, 0, "\t a"},  // only the blank is white space
    {TRIM_LEFT, "    ", 0, 0, 0, ""},
    {TRIM_RIGHT, " a b   ", 0, 0, 0, " a b"},
    {TRIM_RIGHT, "     ", 0, 0, 0, ""},
    {TRIM_RIGHT, "", 0, 0, 0, ""},
    {TRIM_RIGHT, "a\t", 0, 0, 0, "a\t"},
    {TRIM, "  in  side  ", 0, 0, 0, "in  side"},
    {TRIM, "   ", 0, 0, 0, ""},
    {STRIP_QUOTES, "\"C:\\Daten\\Film.avi\"", 0, 0, 0, "C:\\Daten\\Film.avi"},
    {STRIP_QUOTES, "no quotes", 0, 0, 0, "no quotes"},
    {STRIP_QUOTES, "\"\"\"\"", 0, 0, 0, ""},
    {STRIP_QUOTES, "a\"b\"\"c\"", 0, 0, 0, "abc"},
    {STRIP_QUOTES, "", 0, 0, 0, ""},
};

}  // namespace

TEST(TextRoutines, EditInPlace)
{
    for (const EditCase& edit : editCases) {
        // Bytes behind the text must stay as they were: the routines touch only what they need.
        char buffer[64];
        std::memset(buffer, '#', sizeof(buffer));
        std::memcpy(buffer, edit.before, std::strlen(edit.before) + 1);
        size_t touched = std::strlen(edit.before) + 1;
        if (edit.routine == INSERT)
            touched += edit.n;

        switch (edit.routine) {
        case DELETE:
            DeleteChars(buffer, edit.position, edit.n);
            break;
        case INSERT:
            InsertChars(buffer, edit.position, edit.n, edit.c);
            break;
        case TRIM_LEFT:
            TrimLeft(buffer);
            break;
        case TRIM_RIGHT:
            TrimRight(buffer);
            break;
        case TRIM:
            Trim(buffer);
            break;
        case STRIP_QUOTES:
            StripQuotes(buffer);
            break;
        }

        EXPECT_STREQ(edit.after, buffer) << "routine " << edit.routine << " on \"" << edit.before << "\"";
        for (size_t i = touched; i < sizeof(buffer); ++i)
            ASSERT_EQ('#', buffer[i]) << "byte " << i << " written on \"" << edit.before << "\"";
    }
}

TEST(TextRoutines, MeasureFindAndCount)
{
    struct Case {
        const char* s;
        char c;
        uint32_t length, found, count;
    };
    const Case cases[] = {
        {"", 'a', 0, 0, 0},      {"abcabc", 'c', 6, 2, 2},   {"abc", 'x', 3, 3, 0},  // missing: the length
        {"abc", '\0', 3, 3, 0},  // the terminating zero is found at the length, never counted
        {"\"a\"", '"', 3, 0, 2}, {"Größe", '\xF6', 5, 2, 1},  // Windows-1252 bytes above 0x7F
    };
    for (const Case& item : cases) {
        EXPECT_EQ(item.length, StringLength(item.s)) << item.s;
        EXPECT_EQ(item.found, FindChar(item.s, item.c)) << item.s;
        EXPECT_EQ(item.count, CountChar(item.s, item.c)) << item.s;
    }
}
