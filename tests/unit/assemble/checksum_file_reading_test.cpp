// Reading the checksum file beside a start part: the hashes of exactly the parts that the start part
// implies, in every form sha256sum writes; a series without the file; and each way a file can fail
// to fit the start part, or fail to be read, with its box.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_user.h"
#include "message_box_answerer.h"
#include "series_checksums.h"
#include "test_support.h"

namespace {

// The literal is split after \xFC because a hex escape takes in every hex digit that follows, and
// the next letter, f, is one. Joined up, the escape would no longer be the single byte FC, the ü
// of Windows-1252.
const char* const MISFIT = "Die Pr\xFC"
                           "fsummendatei passt nicht zur Startteildatei.";
const char* const UNREADABLE = "Fehler beim Lesen aus der Pr\xFC"
                               "fsummendatei aufgetreten.";
// Counts the start part too, so the parts run from 00000 to 00009. The source's hash comes after
// theirs, at index PARTS.
const uint32_t PARTS = 10;

class ChecksumFileReadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrepareDialogs();
        MakeTempFolder(&folder);
        // Fills 11 hashes of 32 bytes, 352 bytes in all. The cast keeps the low byte, so the
        // pattern starts again after 256 bytes and hashes 8, 9 and 10 equal hashes 0, 1 and 2.
        for (uint32_t i = 0; i < (PARTS + 1) * 32; ++i)
            digests.push_back((uint8_t)(i * 7 + 3));
    }
    void TearDown() override
    {
        RemoveTempFolder(&folder);
    }

    // Writes the high half of each byte first, in lower case: Hex(0) begins 030a11, from the bytes
    // 3, 10 and 17. LINE may be at most PARTS, the source's hash.
    std::string Hex(uint32_t line) const
    {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (uint32_t i = 0; i < 32; ++i) {
            uint8_t byte = digests[line * 32 + i];
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
        return hex;
    }

    // The lines that Cleaver writes for the series NAME (the part lines, then the source's).
    std::vector<std::string> Lines(const std::string& name, const std::string& letters = "pz") const
    {
        std::vector<std::string> lines;
        char suffix[16];
        for (uint32_t i = 0; i < PARTS; ++i) {
            // With two letters the suffix takes 8 characters and the final zero, as in .pz00009.
            // Longer letters must still fit the 16 bytes, or snprintf cuts the suffix.
            snprintf(suffix, sizeof(suffix), ".%s%05u", letters.c_str(), i);
            lines.push_back(Hex(i) + "  " + name + suffix);
        }
        lines.push_back(Hex(PARTS) + "  " + name);
        return lines;
    }

    // END also follows the last line, so a case without a final line end has to take it off
    // itself.
    static std::string Joined(const std::vector<std::string>& lines, const std::string& end = "\n")
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + end;
        return text;
    }

    // Reads with the start part film.bin.pz00000 (or the given name) and the checksum file's text;
    // answers the result and leaves the boxes and the hashes.
    uint8_t Read(const std::string& text, const std::string& startName = "film.bin.pz00000",
                 const std::string& fileName = "film.bin.pz.sha256")
    {
        WriteWholeFile(JoinPath(folder.path, fileName), std::vector<uint8_t>(text.begin(), text.end()));
        return ReadFor(startName);
    }

    // Leaves the folder as it is, so a test can first arrange a missing, held or otherwise odd
    // checksum file.
    uint8_t ReadFor(const std::string& startName)
    {
        std::string start = JoinPath(folder.path, startName);
        BoxAnswerer answerer;
        StartBoxAnswerer(&answerer);
        uint8_t* read = nullptr;
        uint8_t result = ReadSeriesChecksums(start.c_str(), PARTS, &read);
        boxes = StopBoxAnswerer(&answerer);
        // Drops the hashes of the read before, so that a read that yields none cannot pass with
        // old ones.
        found.clear();
        if (read != nullptr)
            found.assign(read, read + PARTS * 32);
        // The caller owns the returned buffer. After a read without hashes the pointer is still
        // null, which free accepts.
        std::free(read);
        return result;
    }

    // Leaves out the source's hash: only the 320 bytes of the parts are expected back.
    std::vector<uint8_t> PartDigests() const
    {
        return std::vector<uint8_t>(digests.begin(), digests.begin() + PARTS * 32);
    }

    TempFolder folder;
    std::vector<uint8_t> digests;
    std::vector<uint8_t> found;
    std::vector<ShownBox> boxes;
};

}  // namespace

TEST_F(ChecksumFileReadingTest, TakesEveryFormThatSha256sumWrites)
{
    std::vector<std::string> lines = Lines("film.bin");
    std::vector<std::string> binary = lines;
    // The digits fill indexes 0 to 63 and a space stands at 64, so index 65 is the second space,
    // where sha256sum puts its binary mark.
    for (std::string& line : binary)
        line[64 + 1] = '*';
    std::vector<std::string> upper = lines;
    for (std::string& line : upper) {
        // Stops after the digits, since the name behind them must keep its spelling.
        for (size_t i = 0; i < 64; ++i)
            line[i] = (char)toupper(line[i]);
    }
    std::string noFinalLineFeed = Joined(lines);
    noFinalLineFeed.pop_back();
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"as Cleaver writes it", Joined(lines)},
        {"line ends of Windows and the binary mark", Joined(binary, "\r\n")},
        {"upper-case digits", Joined(upper)},
        {"no line feed after the last line", noFinalLineFeed},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(1, Read(item.text)) << item.what;
        EXPECT_TRUE(boxes.empty()) << item.what;
        EXPECT_EQ(PartDigests(), found) << item.what;
    }

    // The start part's own spelling of the suffix names the file and the parts.
    EXPECT_EQ(1, Read(Joined(Lines("film.bin", "PZ")), "film.bin.PZ00000", "film.bin.PZ.sha256"));
    EXPECT_EQ(PartDigests(), found);
}

TEST_F(ChecksumFileReadingTest, WithoutTheFileTheSeriesJoinsAsBefore)
{
    // Success with no hashes is how a missing file differs from a refused one, which answers 0 and
    // shows a box.
    EXPECT_EQ(1, ReadFor("film.bin.pz00000"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(found.empty());
}

TEST_F(ChecksumFileReadingTest, AFileThatDoesNotFitTheStartPartIsRefused)
{
    std::vector<std::string> lines = Lines("film.bin");
    // Works on a fresh copy each time, so the cases don't affect one another. Index PARTS takes
    // out the source's line.
    auto without = [&](size_t index) {
        std::vector<std::string> fewer = lines;
        fewer.erase(fewer.begin() + (long)index);
        return Joined(fewer);
    };
    std::vector<std::string> swapped = lines;
    // Whole lines change places, so each hash still stands beside its own name and only the order
    // is wrong.
    std::swap(swapped[3], swapped[4]);
    std::vector<std::string> malformed = lines;
    // Leaves 63 digits and moves the name one place to the left.
    malformed[6].erase(10, 1);
    std::vector<std::string> foreignSource = lines;
    foreignSource[PARTS] = Hex(PARTS) + "  other.bin";
    std::vector<std::string> withFolder = lines;
    withFolder[2] = Hex(2) + "  ./film.bin.pz00002";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"a part's line missing", without(5)},
        {"the source's line missing", without(PARTS)},
        {"a line for a part beyond the series", Joined(lines) + Hex(0) + "  film.bin.pz00010\n"},
        {"a line after the source's", Joined(lines) + Hex(0) + "  film.bin\n"},
        {"two lines swapped", Joined(swapped)},
        {"a line without a digit", Joined(malformed)},
        {"the source of another name", Joined(foreignSource)},
        {"the file of another series", Joined(Lines("other.bin"))},
        {"a name with a folder", Joined(withFolder)},
        {"a blank line", Joined(lines) + "\n"},
        {"nothing at all", ""},
        {"a line longer than any name", Joined(lines) + Hex(0) + "  " + std::string(5000, 'x') + "\n"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(0, Read(item.text)) << item.what;
        // Has to stop the test on failure, because boxes[0] would not exist if no box was shown.
        ASSERT_EQ(1u, boxes.size()) << item.what;
        EXPECT_EQ("Fehler", boxes[0].caption) << item.what;
        EXPECT_EQ(MISFIT, boxes[0].text) << item.what;
    }
}

TEST_F(ChecksumFileReadingTest, AFileThatCannotBeReadIsRefused)
{
    std::string path = JoinPath(folder.path, "film.bin.pz.sha256");
    // Held open by another, and a folder of that name.
    WriteWholeFile(path, {'x'});
    // The single x would not fit the series either, so the text of the box shows that opening
    // failed before any content was judged.
    HANDLE holder = OpenForReading(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    EXPECT_EQ(0, ReadFor("film.bin.pz00000"));
    // Closed ahead of the assertions, which may leave the test early, and ahead of the removal
    // below, which Windows can refuse while the file is open.
    CloseHandle(holder);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(UNREADABLE, boxes[0].text);

    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    // The name exists this time, so the read must not treat it like a missing file and answer 1.
    EXPECT_EQ(0, ReadFor("film.bin.pz00000"));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(UNREADABLE, boxes[0].text);
}
