// The lines of a checksum file as sha256sum writes and reads them: the exact text written, escapes,
// every form a reader takes, what it refuses, and a file's name without its folder.
#include <cctype>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "checksum_lines.h"

namespace {

// Checks the writer and the reader of checksum lines against fixed text, then against each other.
// CountingDigest supplies the bytes 00 to 1f, whose hex is DIGITS, so a swapped digit or a shifted
// byte would show. Parsed turns a read into one string, which lets accepted and refused lines
// share a table.
const char* const DIGITS = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

void CountingDigest(uint8_t* digest)
{
    for (uint32_t i = 0; i < SHA256_SIZE; ++i)
        digest[i] = (uint8_t)i;
}

// Parses text as a line (without its line feed): the digest's hex and the name, or "refused".
std::string Parsed(const std::string& text)
{
    char line[CHECKSUM_LINE_BUFFER];
    // No zero is copied behind the text; the reader is told the length instead. A test line has to
    // fit the buffer, the longest being 64 digits, two blanks and CHECKSUM_NAME_LIMIT + 1
    // characters.
    std::memcpy(line, text.data(), text.size());
    uint8_t digest[SHA256_SIZE];
    const char* name = nullptr;
    if (ParseChecksumLine(line, (uint32_t)text.size(), digest, &name) != 1)
        return "refused";
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    for (uint8_t byte : digest) {
        // The high half comes first: 0x1f gives 1, then f.
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex + " " + name;
}

}  // namespace

TEST(ChecksumLines, WritesTheLineThatSha256sumWrites)
{
    uint8_t digest[SHA256_SIZE];
    CountingDigest(digest);
    char line[CHECKSUM_LINE_BUFFER];
    uint32_t length = FormatChecksumLine(line, digest, "film.bin.pz00003");
    std::string expected = std::string(DIGITS) + "  film.bin.pz00003\n";
    EXPECT_EQ(expected, std::string(line, length));
    // The length includes the line feed: 64 digits, two blanks, 16 characters of name and the line
    // feed make 83.
    EXPECT_EQ(expected.size(), length);

    // A backslash in the name: the line begins with one and the name's are doubled.
    length = FormatChecksumLine(line, digest, "a\\b.bin");
    EXPECT_EQ("\\" + std::string(DIGITS) + "  a\\\\b.bin\n", std::string(line, length));
}

TEST(ChecksumLines, ReadsEveryFormThatSha256sumTakes)
{
    std::string hex = DIGITS;
    std::string upper = hex;
    for (char& c : upper)
        c = (char)toupper(c);
    struct Case {
        const char* what;
        std::string line;
        std::string expected;
    };
    // A backslash in the name is an escape only if the line itself begins with one. Without that
    // mark it stands for itself; with it, an unknown pair such as backslash and t refuses the
    // line.
    const Case cases[] = {
        {"text mode", hex + "  film.bin", hex + " film.bin"},
        {"binary mark", hex + " *film.bin", hex + " film.bin"},
        {"carriage return", hex + "  film.bin\r", hex + " film.bin"},
        {"upper-case digits", upper + "  film.bin", hex + " film.bin"},
        {"blank in the name", hex + "  my film.bin", hex + " my film.bin"},
        {"escaped backslash", "\\" + hex + "  a\\\\b", hex + " a\\b"},
        {"escaped line feed", "\\" + hex + "  a\\nb", hex + " a\nb"},
        {"backslash unescaped", hex + "  a\\b", hex + " a\\b"},
        {"too short", hex.substr(0, 63) + "  film.bin", "refused"},
        {"a digit that is none", "g" + hex.substr(1) + "  film.bin", "refused"},
        {"one blank", hex + " film.bin", "refused"},
        {"a tab", hex + "\tfilm.bin", "refused"},
        {"no name", hex + "  ", "refused"},
        {"no name but a carriage return", hex + "  \r", "refused"},
        {"an unknown escape", "\\" + hex + "  a\\tb", "refused"},
        {"a zero byte", hex + "  a" + std::string(1, '\0') + "b", "refused"},
        {"empty", "", "refused"},
        {"name too long", hex + "  " + std::string(CHECKSUM_NAME_LIMIT + 1, 'n'), "refused"},
    };
    for (const Case& item : cases)
        EXPECT_EQ(item.expected, Parsed(item.line)) << item.what;
    // The longest name allowed still passes, while the table's last row, one character longer, is
    // refused.
    EXPECT_EQ(hex + " " + std::string(CHECKSUM_NAME_LIMIT, 'n'),
              Parsed(hex + "  " + std::string(CHECKSUM_NAME_LIMIT, 'n')));
}

TEST(ChecksumLines, WhatIsWrittenReadsBackTheSame)
{
    uint8_t digest[SHA256_SIZE];
    CountingDigest(digest);
    for (const char* name : {"film.bin", "a\\b\\c", "\\", "line\nbreak", "x"}) {
        char line[CHECKSUM_LINE_BUFFER];
        uint32_t length = FormatChecksumLine(line, digest, name);
        // Parsed takes a line without its line feed, so the last character is cut off below; this
        // makes sure that it is the line feed.
        ASSERT_EQ('\n', line[length - 1]);
        EXPECT_EQ(std::string(DIGITS) + " " + name, Parsed(std::string(line, length - 1))) << name;
    }
}

TEST(ChecksumLines, NameWithoutFolder)
{
    EXPECT_STREQ("film.bin", NameWithoutFolder("/home/user/film.bin"));
    EXPECT_STREQ("film.bin", NameWithoutFolder("film.bin"));
    // A path that ends in a separator gives an empty name, not the folder's.
    EXPECT_STREQ("", NameWithoutFolder("folder/"));
#ifdef _WIN32
    EXPECT_STREQ("film.bin", NameWithoutFolder("C:\\Users\\film.bin"));
    // A drive's colon ends the folder as well.
    EXPECT_STREQ("film.bin", NameWithoutFolder("C:film.bin"));
    EXPECT_STREQ("film.bin", NameWithoutFolder("C:\\a/film.bin"));
#else
    // A backslash is part of a Linux name.
    EXPECT_STREQ("a\\film.bin", NameWithoutFolder("/tmp/a\\film.bin"));
#endif
}
