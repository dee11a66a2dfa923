// Mender: joins the series whose start part is named on the command line into the file that was
// split, next to the parts. Checks the start part's name and header here; the worker checks every
// further part, creates a join file beside the target only when all of them passed, and joins them
// into it; the complete join file then takes the target's name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "assemble_job.h"
#include "elapsed_time.h"
#include "file_transfer.h"
#include "join_file.h"
#include "message_boxes.h"
#include "part_file.h"
#include "part_header_check.h"
#include "program_start.h"
#include "progress_dialog.h"
#include "progress_resource.h"
#include "series_checksums.h"
#include "start_part_suffix.h"
#include "text_routines.h"
#include "win_api.h"

#define SUMMARY_BUFFER 1024

#define START_PART_REFUSED "Fehler beim Lesen aus der Startteildatei aufgetreten oder falsches Dateiformat vorhanden."

// The series as the start part's header describes it.
struct SeriesLayout {
    uint32_t partSize;
    uint64_t totalSize;
    uint32_t partCount;
};

// Opens the start part, validates its header and derives the series from it. 1 when the series can
// be joined; 0 after the failure's box was shown.
static uint8_t ReadStartPart(const char* startPartPath, SeriesLayout* series)
{
    HANDLE startPart = CreateFileA(startPartPath, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (startPart == INVALID_HANDLE_VALUE) {
        ShowError("Fehler beim Öffnen der Startteildatei aufgetreten.");
        return 0;
    }
    if (CheckPartHeader(startPart, 1, &series->partSize, NULL, &series->totalSize) != 1) {
        CloseHandle(startPart);
        ShowError(START_PART_REFUSED);
        return 0;
    }
    if (CloseHandle(startPart) == 0)
        ShowWarning("Fehler beim Schließen der Startteildatei aufgetreten.");

    // A header that implies more parts than five digits can number is refused like a damaged one,
    // before anything is created.
    series->partCount = PartCount(series->totalSize, series->partSize);
    if (series->partCount > MAX_PARTS) {
        ShowError(START_PART_REFUSED);
        return 0;
    }
    return 1;
}

static void ShowAssembleSummary(const SeriesLayout* series, time_t startTime)
{
    uint32_t seconds = ElapsedSeconds(startTime);
    char summary[SUMMARY_BUFFER];
    FormatText(summary, sizeof(summary),
               "Die %lu Teildateien wurden zusammengefügt in eine %I64u Bytes große Datei.\n\n"
               "Dauer der Zusammenfügung: %lu Minuten und %.2lu Sekunden",
               series->partCount, series->totalSize, seconds / 60, seconds % 60);
    ShowMessageBox(NULL, summary, CAPTION_SUMMARY, MB_ICONINFORMATION);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    time_t startTime = time(NULL);

    uint32_t settingBytes = 0;
    if (StartFileProgram(commandLine, ICC_PROGRESS_CLASS,
                         "Fehler beim Initialisieren der Steuerelementklassen aufgetreten.", &settingBytes) != 1)
        return 0;

    if (HasStartPartSuffix(commandLine) != 1) {
        ShowError("Der Dateiname der Startteildatei weist nicht die korrekte Endung auf.");
        return 0;
    }

    SeriesLayout series = {};
    if (ReadStartPart(commandLine, &series) != 1)
        return 0;
    // A checksum file beside the start part must fit it before anything is written.
    uint8_t* digests = NULL;
    if (ReadSeriesChecksums(commandLine, series.partCount, &digests) != 1)
        return 0;

    uint32_t bufferSize = ExchangeBufferSize(settingBytes, series.partSize);
    uint8_t* buffer = AllocateExchangeBuffer(&bufferSize);
    // The joined file's path: the start part's path without ".pz00000"; beside it the join file's.
    uint32_t targetLength = StringLength(commandLine) - START_PART_SUFFIX_LENGTH;
    char* targetPath = (char*)std::malloc(targetLength + 1);
    char* joinPath = (char*)std::malloc(targetLength + JOIN_SUFFIX_LENGTH + 1);
    if (buffer == NULL || targetPath == NULL || joinPath == NULL) {
        FreeExchangeBuffer(buffer);
        std::free(targetPath);
        std::free(joinPath);
        std::free(digests);
        ShowError("Fehler beim Anfordern des Übertragungsspeichers aufgetreten.");
        return 0;
    }
    std::memcpy(targetPath, commandLine, targetLength);
    targetPath[targetLength] = '\0';
    // Where creating the target would have refused it: before any part is checked.
    if (TargetMayBeReplaced(targetPath) != 1) {
        FreeExchangeBuffer(buffer);
        std::free(targetPath);
        std::free(joinPath);
        std::free(digests);
        ShowError("Fehler beim Öffnen der Zieldatei aufgetreten.");
        return 0;
    }

    AssembleJob job = {};
    job.totalSize = series.totalSize;
    job.partSize = series.partSize;
    job.partCount = series.partCount;
    job.target = NULL;
    job.targetPath = targetPath;
    job.joinPath = joinPath;
    job.joinMarked = 0;
    job.bufferSize = bufferSize;
    job.buffer = buffer;
    job.partPath = commandLine;
    job.failureShown = 0;
    job.digests = digests;

    INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_PROGRESS), NULL, ProgressDialogProc, (LPARAM)&job);

    uint8_t placed = CompleteJoin(&job, result == 0 ? 1 : 0);
    FreeExchangeBuffer(buffer);
    std::free(targetPath);
    std::free(joinPath);
    std::free(digests);

    // A failed run has shown the worker's own box; when no worker could start, or its box could not
    // be shown, the run must not end in silence.
    if (result != 0) {
        if (job.failureShown != 1)
            ShowError("Ein Fehler ist aufgetreten.");
        return 0;
    }
    if (placed != 1)
        return 0;
    ShowAssembleSummary(&series, startTime);
    return 0;
}
