// The assemble worker on a thread of its own behind a window: joined series, and every refusal with
// its message, its part number and what it leaves of the target.
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "assemble_job.h"
#include "message_box_answerer.h"
#include "part_file.h"
#include "report_window.h"
#include "test_support.h"

namespace {

const std::vector<uint8_t> OLD_TARGET = {'o', 'l', 'd'};

class AssembleWorkerTest : public ::testing::Test {
public:
    void SetUp() override
    {
        MakeTempFolder(&folder);
        MakeReportWindow(&report);
        targetPath = JoinPath(folder.path, "film.avi");
    }
    void TearDown() override
    {
        DestroyReportWindow(&report);
        RemoveTempFolder(&folder);
    }

    std::string PartName(uint32_t index) const
    {
        char suffix[16];
        snprintf(suffix, sizeof(suffix), ".pz%05u", index);
        return targetPath + suffix;
    }

    // The bytes of part index of a split of source into parts of partSize.
    static std::vector<uint8_t> PartBytes(const std::vector<uint8_t>& source, uint32_t partSize, uint32_t index)
    {
        uint64_t dataSize = partSize - PART_HEADER_SIZE;
        uint64_t begin = index * dataSize;
        uint64_t end = std::min<uint64_t>(begin + dataSize, source.size());
        std::vector<uint8_t> bytes = PartHeaderBytes(index == 0 ? 0x2C : 0xD7, (uint32_t)(end - begin + 17), index,
                                                     source.size());
        bytes.insert(bytes.end(), source.begin() + begin, source.begin() + end);
        return bytes;
    }

    // Writes the series of a source of sourceSize bytes beside the target and prepares the job.
    void Prepare(uint64_t sourceSize, uint32_t partSize, uint32_t bufferSize)
    {
        source = PatternBytes(sourceSize, 11);
        uint32_t count = PartCount(sourceSize, partSize);
        for (uint32_t i = 0; i < count; ++i)
            WriteWholeFile(PartName(i), PartBytes(source, partSize, i));

        buffer.assign(bufferSize, 0);
        std::string start = PartName(0);
        std::memset(partPath, 0, sizeof(partPath));
        std::memcpy(partPath, start.c_str(), start.size());
        job = {};
        job.totalSize = sourceSize;
        job.partSize = partSize;
        job.partCount = count;
        job.target = NULL;
        job.targetPath = targetPath.c_str();
        job.bufferSize = bufferSize;
        job.buffer = buffer.data();
        job.partPath = partPath;
        job.window = report.window;
    }

    // Runs the worker with a user who answers its boxes; closes the target as the program does.
    DWORD Run()
    {
        BoxAnswerer answerer;
        StartBoxAnswerer(&answerer);
        DWORD exitCode = RunWorkerBehind(&report, AssembleWorker, &job);
        boxes = StopBoxAnswerer(&answerer);
        targetCreated = job.target != NULL;
        if (job.target != NULL)
            CloseHandle(job.target);
        job.target = NULL;
        return exitCode;
    }

    // One error box, owned by the window where the platform tells, with exactly this text.
    void ExpectOneError(const std::string& text)
    {
        ASSERT_EQ(1u, boxes.size()) << text;
        EXPECT_EQ("Fehler", boxes[0].caption);
        EXPECT_EQ(text, boxes[0].text);
#ifdef _WIN32
        EXPECT_EQ(report.window, boxes[0].owner);
#endif
    }

    TempFolder folder;
    ReportWindow report = {};
    std::string targetPath;
    std::vector<uint8_t> source, buffer;
    char partPath[1024];
    AssembleJob job = {};
    std::vector<ShownBox> boxes;
    bool targetCreated = false;
};

}  // namespace

TEST_F(AssembleWorkerTest, JoinsEverySeriesByteForByte)
{
    struct Case {
        uint64_t sourceSize;
        uint32_t partSize, bufferSize;
        const char* lastStatus;
    };
    const Case cases[] = {
        {150, 117, 100, "1 von 2 Teildateien zusammengef\xFCgt (50%)"},  // two parts: part 1 checked alone
        {950, 117, 33, "9 von 10 Teildateien zusammengef\xFCgt (90%)"},
        {900, 117, 1, "8 von 9 Teildateien zusammengef\xFCgt (88%)"},
    };
    for (const Case& item : cases) {
        Prepare(item.sourceSize, item.partSize, item.bufferSize);
        WriteWholeFile(targetPath, OLD_TARGET);  // an earlier file of that name is replaced
        EXPECT_EQ(1u, Run());
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(targetCreated);
        EXPECT_EQ(source, ReadWholeFile(targetPath));
        EXPECT_EQ(item.lastStatus, ReadStatusText(&report));
    }
}

TEST_F(AssembleWorkerTest, FilesBeyondTheSeriesAreNeverOpened)
{
    Prepare(950, 117, 64);
    // Held without sharing: any attempt to open these would fail the run.
    WriteWholeFile(PartName(10), PatternBytes(117));
    WriteWholeFile(PartName(11), PatternBytes(117));
    HANDLE beyond = OpenForReading(PartName(10));
    HANDLE further = OpenForReading(PartName(11));
    EXPECT_EQ(1u, Run());
    CloseHandle(beyond);
    CloseHandle(further);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(source, ReadWholeFile(targetPath));
}

// Refusals in the checking pass: the message names the part, and the target is never created, so
// an earlier file of its name survives.
TEST_F(AssembleWorkerTest, CheckingPassRefusesTheSeriesBeforeTheTargetExists)
{
    struct Case {
        const char* what;
        void (*damage)(AssembleWorkerTest* test);
        const char* message;
        const char* status;
    };
    const Case cases[] = {
        {"missing part 4", [](AssembleWorkerTest* t) { std::filesystem::remove(t->PartName(4)); },
         "Fehler beim \xD6" "ffnen von Teildatei 00004 aufgetreten.", "4 von 10 Teildateien gepr\xFC" "ft (40%)"},
        {"last part one byte longer",
         [](AssembleWorkerTest* t) {
             std::vector<uint8_t> data = PatternBytes(51, 4);
             std::vector<uint8_t> bytes = PartHeaderBytes(0xD7, 68, 9, 950);
             bytes.insert(bytes.end(), data.begin(), data.end());
             WriteWholeFile(t->PartName(9), bytes);
         },
         "Teildatei 00009 passt nicht zur Startteildatei.", "9 von 10 Teildateien gepr\xFC" "ft (90%)"},
        {"last part one byte shorter",
         [](AssembleWorkerTest* t) {
             std::vector<uint8_t> data = PatternBytes(49, 4);
             std::vector<uint8_t> bytes = PartHeaderBytes(0xD7, 66, 9, 950);
             bytes.insert(bytes.end(), data.begin(), data.end());
             WriteWholeFile(t->PartName(9), bytes);
         },
         "Teildatei 00009 passt nicht zur Startteildatei.", "9 von 10 Teildateien gepr\xFC" "ft (90%)"},
        {"part 5 stored under number 4",
         [](AssembleWorkerTest* t) { WriteWholeFile(t->PartName(4), ReadWholeFile(t->PartName(5))); },
         "Teildatei 00004 passt nicht zur Startteildatei.", "4 von 10 Teildateien gepr\xFC" "ft (40%)"},
        {"part 3 of a split with another part size",
         [](AssembleWorkerTest* t) { WriteWholeFile(t->PartName(3), PartBytes(t->source, 118, 3)); },
         "Teildatei 00003 passt nicht zur Startteildatei.", "3 von 10 Teildateien gepr\xFC" "ft (30%)"},
        {"part 6 of a source of another size",
         [](AssembleWorkerTest* t) {
             std::vector<uint8_t> other = PatternBytes(951, 11);
             WriteWholeFile(t->PartName(6), PartBytes(other, 117, 6));
         },
         "Teildatei 00006 passt nicht zur Startteildatei.", "6 von 10 Teildateien gepr\xFC" "ft (60%)"},
        {"part 2 with the start marker",
         [](AssembleWorkerTest* t) {
             std::vector<uint8_t> bytes = ReadWholeFile(t->PartName(2));
             bytes[0] = 0x2C;
             WriteWholeFile(t->PartName(2), bytes);
         },
         "Fehler beim Lesen aus Teildatei 00002 aufgetreten oder falsches Dateiformat vorhanden.",
         "2 von 10 Teildateien gepr\xFC" "ft (20%)"},
        {"part 1 cut to its header",
         [](AssembleWorkerTest* t) {
             std::vector<uint8_t> bytes = ReadWholeFile(t->PartName(1));
             bytes.resize(17);
             WriteWholeFile(t->PartName(1), bytes);
         },
         "Fehler beim Lesen aus Teildatei 00001 aufgetreten oder falsches Dateiformat vorhanden.",
         "1 von 10 Teildateien gepr\xFC" "ft (10%)"},
    };
    // Every other case with an earlier file of the target's name (each box costs time under Wine).
    bool existing = false;
    for (const Case& item : cases) {
        Prepare(950, 117, 64);
        item.damage(this);
        existing = !existing;
        if (existing)
            WriteWholeFile(targetPath, OLD_TARGET);
        EXPECT_EQ(0u, Run()) << item.what;
        ExpectOneError(item.message);
        EXPECT_FALSE(targetCreated) << item.what;
        EXPECT_EQ(existing, FileExists(targetPath)) << item.what;
        if (existing) {
            EXPECT_EQ(OLD_TARGET, ReadWholeFile(targetPath)) << item.what;
        }
        EXPECT_EQ(item.status, ReadStatusText(&report)) << item.what;
        std::filesystem::remove(targetPath);
    }
}

TEST_F(AssembleWorkerTest, StartPartIsJudgedAsSuchInTheJoiningPass)
{
    // The checking pass never opens the start part; the joining pass refuses a further part's marker
    // in it, after the target was created, which then stays empty.
    Prepare(950, 117, 64);
    std::vector<uint8_t> start = ReadWholeFile(PartName(0));
    start[0] = 0xD7;
    WriteWholeFile(PartName(0), start);
    EXPECT_EQ(0u, Run());
    ExpectOneError("Fehler beim Lesen aus Teildatei 00000 aufgetreten oder falsches Dateiformat vorhanden.");
    EXPECT_TRUE(targetCreated);
    EXPECT_TRUE(FileExists(targetPath));
    EXPECT_TRUE(ReadWholeFile(targetPath).empty());
    EXPECT_EQ("0 von 10 Teildateien zusammengef\xFCgt (0%)", ReadStatusText(&report));
}

TEST_F(AssembleWorkerTest, TargetThatCannotBeCreatedEndsTheRun)
{
    Prepare(950, 117, 64);
    std::filesystem::create_directory(targetPath);  // a folder of that name: no file can be made
    EXPECT_EQ(0u, Run());
    ExpectOneError("Fehler beim \xD6" "ffnen der Zieldatei aufgetreten.");
    EXPECT_FALSE(targetCreated);
    EXPECT_TRUE(std::filesystem::is_directory(targetPath));
}

TEST_F(AssembleWorkerTest, CountBeyondFiveDigitsIsRefusedBeforeAnyPartIsNamed)
{
    Prepare(950, 117, 64);
    job.partCount = MAX_PARTS + 1;
    EXPECT_EQ(0u, Run());
    ExpectOneError("Fehler beim Lesen aus der Startteildatei aufgetreten oder falsches Dateiformat vorhanden.");
    EXPECT_FALSE(targetCreated);
    EXPECT_FALSE(FileExists(targetPath));
    EXPECT_EQ(PartName(0), std::string(partPath));
    EXPECT_EQ(0, partPath[PartName(0).size() + 1]);
}
