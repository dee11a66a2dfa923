// The assemble worker: checks every further part against the start part, creates the join file
// only when all of them passed, then joins the data of all parts into it, holding each part to the
// start part again, since a part may have changed while the check ran.
#include "assemble_job.h"
#include "file_transfer.h"
#include "join_file.h"
#include "message_boxes.h"
#include "part_file.h"
#include "part_header_check.h"
#include "text_routines.h"

// Room for the status line, the title and every message of the run.
#define WORKER_TEXT_BUFFER 256

// Writes the part number over the last five characters of the start part's path.
static void SelectPart(AssembleJob* job, uint32_t index)
{
    wsprintfA(job->partPath + StringLength(job->partPath) - 5, "%.5lu", (DWORD)index);
}

// Shows the error that ends the run over the progress window.
static void ShowFailure(AssembleJob* job, const char* text)
{
    if (ShowErrorOwned(job->window, text) == 1)
        job->failureShown = 1;
}

// Shows an error about part index over the progress window.
static void ShowPartError(AssembleJob* job, char* text, const char* format, uint32_t index)
{
    wsprintfA(text, format, (DWORD)index);
    ShowFailure(job, text);
}

static void ClosePart(AssembleJob* job, char* text, HANDLE part, uint32_t index)
{
    if (!CloseHandle(part)) {
        wsprintfA(text, "Fehler beim Schließen von Teildatei %.5lu aufgetreten.", (DWORD)index);
        ShowWarningOwned(job->window, text);
    }
}

// The size of the part whose data begins where remaining bytes of the source are still to come: a
// full part while they fill one, else the rest and the header.
static uint32_t ExpectedPartSize(const AssembleJob* job, uint64_t remaining)
{
    uint32_t dataSize = job->partSize - PART_HEADER_SIZE;
    if (remaining < dataSize)
        return (uint32_t)remaining + PART_HEADER_SIZE;
    return job->partSize;
}

// Opens the selected part and holds it to what the start part implies: a sound header of its kind
// (a start part for index 0), the expected size, its own number and the series' source size. The
// handle, at the first data byte, when it fits; otherwise INVALID_HANDLE_VALUE after the box.
static HANDLE OpenSeriesPart(AssembleJob* job, char* text, uint32_t index, uint32_t expectedSize)
{
    HANDLE part = CreateFileA(job->partPath, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (part == INVALID_HANDLE_VALUE) {
        ShowPartError(job, text, "Fehler beim Öffnen von Teildatei %.5lu aufgetreten.", index);
        return INVALID_HANDLE_VALUE;
    }

    uint32_t fileSize = 0;
    uint32_t partIndex = 0;
    uint64_t sourceSize = 0;
    if (CheckPartHeader(part, (uint8_t)(index == 0 ? 1 : 0), &fileSize, &partIndex, &sourceSize) != 1) {
        CloseHandle(part);
        ShowPartError(job, text,
                      "Fehler beim Lesen aus Teildatei %.5lu aufgetreten oder falsches Dateiformat vorhanden.", index);
        return INVALID_HANDLE_VALUE;
    }
    if (fileSize != expectedSize || partIndex != index || sourceSize != job->totalSize) {
        CloseHandle(part);
        ShowPartError(job, text, "Teildatei %.5lu passt nicht zur Startteildatei.", index);
        return INVALID_HANDLE_VALUE;
    }
    return part;
}

// Parts 1 .. n-1, each held to the start part. Nothing is written.
static uint8_t CheckParts(AssembleJob* job, char* text)
{
    uint64_t remaining = job->totalSize - (job->partSize - PART_HEADER_SIZE);

    for (uint32_t index = 1; index < job->partCount; index = index + 1) {
        ReportProgress(job->window, index, job->partCount, "%lu von %lu Teildateien geprüft (%u%%)",
                       "Parcella - Überprüfung (%u%%)");
        SelectPart(job, index);
        uint32_t expectedSize = ExpectedPartSize(job, remaining);
        HANDLE part = OpenSeriesPart(job, text, index, expectedSize);
        if (part == INVALID_HANDLE_VALUE)
            return 0;

        ClosePart(job, text, part, index);
        remaining = remaining - (expectedSize - PART_HEADER_SIZE);
        Sleep(0);
    }
    return 1;
}

// Parts 0 .. n-1, each held to the start part as in the check, then its data to the end of the
// join file.
static uint8_t JoinParts(AssembleJob* job, char* text)
{
    uint64_t remaining = job->totalSize;

    for (uint32_t index = 0; index < job->partCount; index = index + 1) {
        ReportProgress(job->window, index, job->partCount,
                       "%lu von %lu Teildateien zusammengefügt (%u%%)", "Parcella - Zusammenfügung (%u%%)");
        SelectPart(job, index);
        uint32_t expectedSize = ExpectedPartSize(job, remaining);
        uint32_t dataSize = expectedSize - PART_HEADER_SIZE;
        HANDLE part = OpenSeriesPart(job, text, index, expectedSize);
        if (part == INVALID_HANDLE_VALUE)
            return 0;
        if (CopyBlocks(job->target, part, (uint64_t)dataSize, job->buffer, job->bufferSize) != 1) {
            CloseHandle(part);
            ShowPartError(job, text, "Fehler beim Übertragen der Daten aus Teildatei %.5lu aufgetreten.",
                          index);
            return 0;
        }

        ClosePart(job, text, part, index);
        remaining = remaining - dataSize;
        Sleep(0);
    }
    return 1;
}

DWORD WINAPI AssembleWorker(LPVOID parameter)
{
    AssembleJob* job = (AssembleJob*)parameter;
    char text[WORKER_TEXT_BUFFER];
    uint8_t result = 1;

    // More parts than five digits can number: the start part's header is unsound.
    if (job->partCount > MAX_PARTS) {
        ShowFailure(job, "Fehler beim Lesen aus der Startteildatei aufgetreten oder falsches Dateiformat vorhanden.");
        result = 0;
    }

    if (result == 1)
        result = CheckParts(job, text);

    // Created only now, so that a refused series leaves no file behind.
    if (result == 1) {
        HANDLE target = CreateJoinFile(job->targetPath, job->joinPath, &job->joinMarked);
        if (target == INVALID_HANDLE_VALUE) {
            ShowFailure(job, "Fehler beim Öffnen der Zieldatei aufgetreten.");
            result = 0;
        } else {
            job->target = target;
        }
    }

    if (result == 1)
        result = JoinParts(job, text);

    PostMessageA(job->window, WM_WORKER_DONE, 0, 0);
    ExitThread(result);
}
