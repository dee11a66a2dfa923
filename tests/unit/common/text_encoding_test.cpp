// The programs' texts are Windows-1252 bytes at run time, whatever the encoding of the sources.
#include <cstring>

#include <gtest/gtest.h>

TEST(TextEncoding, QuotedTextsAreWindows1252)
{
    const char* title = "Parcella - Überprüfung (%u%%)";
    const unsigned char expected[] = {'P', 'a', 'r',  'c', 'e', 'l', 'l', 'a', ' ', '-', ' ', 0xDC, 'b', 'e', 'r',
                                      'p', 'r', 0xFC, 'f', 'u', 'n', 'g', ' ', '(', '%', 'u', '%',  '%', ')'};
    ASSERT_EQ(sizeof(expected), std::strlen(title));
    EXPECT_EQ(0, std::memcmp(expected, title, sizeof(expected)));

    const char* sharp = "Größe à";
    const unsigned char sharpExpected[] = {'G', 'r', 0xF6, 0xDF, 'e', ' ', 0xE0};
    ASSERT_EQ(sizeof(sharpExpected), std::strlen(sharp));
    EXPECT_EQ(0, std::memcmp(sharpExpected, sharp, sizeof(sharpExpected)));
}
