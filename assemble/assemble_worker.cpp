// The assemble worker: checks every further part against the start part, creates the target only
// when all of them passed, then joins the data of all parts into it.
#include "assemble_job.h"
#include "file_transfer.h"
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

static HANDLE OpenPart(AssembleJob* job)
{
    return CreateFileA(job->partPath, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
}

// Shows an error about part index over the progress window.
static void ShowPartError(AssembleJob* job, char* text, const char* format, uint32_t index)
{
    wsprintfA(text, format, (DWORD)index);
    ShowErrorOwned(job->window, text);
}

static void ClosePart(AssembleJob* job, char* text, HANDLE part, uint32_t index)
{
    if (!CloseHandle(part)) {
        wsprintfA(text, "Fehler beim Schließen von Teildatei %.5lu aufgetreten.", (DWORD)index);
        ShowWarningOwned(job->window, text);
    }
}

// Parts 1 .. n-1: each must exist, be a sound further part, and carry the size, number and source
// size that the start part implies. Nothing is written.
static uint8_t CheckParts(AssembleJob* job, char* text)
{
    uint32_t dataSize = job->partSize - PART_HEADER_SIZE;
    uint64_t remaining = job->totalSize - dataSize;

    for (uint32_t index = 1; index < job->partCount; index = index + 1) {
        ReportProgress(job->window, index, job->partCount, "%lu von %lu Teildateien geprüft (%u%%)",
                       "Parcella - Überprüfung (%u%%)");
        SelectPart(job, index);

        uint32_t expectedSize = job->partSize;
        if (remaining < dataSize)
            expectedSize = (uint32_t)remaining + PART_HEADER_SIZE;

        HANDLE part = OpenPart(job);
        if (part == INVALID_HANDLE_VALUE) {
            ShowPartError(job, text, "Fehler beim Öffnen von Teildatei %.5lu aufgetreten.", index);
            return 0;
        }

        uint32_t fileSize = 0;
        uint32_t partIndex = 0;
        uint64_t sourceSize = 0;
        if (CheckPartHeader(part, 0, &fileSize, &partIndex, &sourceSize) != 1) {
            CloseHandle(part);
            ShowPartError(job, text,
                          "Fehler beim Lesen aus Teildatei %.5lu aufgetreten oder falsches Dateiformat vorhanden.",
                          index);
            return 0;
        }
        if (fileSize != expectedSize || partIndex != index || sourceSize != job->totalSize) {
            CloseHandle(part);
            ShowPartError(job, text, "Teildatei %.5lu passt nicht zur Startteildatei.", index);
            return 0;
        }

        ClosePart(job, text, part, index);
        remaining = remaining - (expectedSize - PART_HEADER_SIZE);
        Sleep(0);
    }
    return 1;
}

// Parts 0 .. n-1: each header is validated on its own, then its data goes to the end of the target.
static uint8_t JoinParts(AssembleJob* job, char* text)
{
    uint32_t fullDataSize = job->partSize - PART_HEADER_SIZE;
    uint64_t remaining = job->totalSize;

    for (uint32_t index = 0; index < job->partCount; index = index + 1) {
        ReportProgress(job->window, index, job->partCount,
                       "%lu von %lu Teildateien zusammengefügt (%u%%)", "Parcella - Zusammenfügung (%u%%)");
        SelectPart(job, index);

        uint32_t dataSize = fullDataSize;
        if (remaining < fullDataSize)
            dataSize = (uint32_t)remaining;

        HANDLE part = OpenPart(job);
        if (part == INVALID_HANDLE_VALUE) {
            ShowPartError(job, text, "Fehler beim Öffnen von Teildatei %.5lu aufgetreten.", index);
            return 0;
        }
        if (CheckPartHeader(part, (uint8_t)(index == 0 ? 1 : 0), NULL, NULL, NULL) != 1) {
            CloseHandle(part);
            ShowPartError(job, text,
                          "Fehler beim Lesen aus Teildatei %.5lu aufgetreten oder falsches Dateiformat vorhanden.",
                          index);
            return 0;
        }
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
        ShowErrorOwned(job->window,
                       "Fehler beim Lesen aus der Startteildatei aufgetreten oder falsches Dateiformat vorhanden.");
        result = 0;
    }

    if (result == 1)
        result = CheckParts(job, text);

    // Created only now, so that a refused series leaves an existing file of that name alone.
    if (result == 1) {
        HANDLE target = CreateFileA(job->targetPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        if (target == INVALID_HANDLE_VALUE) {
            ShowErrorOwned(job->window, "Fehler beim Öffnen der Zieldatei aufgetreten.");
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
