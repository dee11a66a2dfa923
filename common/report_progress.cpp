// A worker's progress report to its progress window: bar, status line and window text.
#include "file_transfer.h"

// Every step is rounded to double precision on its own: the volatile stores keep the x87 unit of
// 32-bit builds from carrying extra precision into the truncation (57 of 100 must give 5699).

// The percentage, multiplied before the division (so it may differ from the bar in the last digit).
static unsigned ProgressPercentage(uint32_t done, uint32_t total)
{
    volatile double product = (double)done * 100.0;
    volatile double percentage = product / (double)total;
    return (unsigned)(uint16_t)(uint64_t)percentage;
}

static int64_t BarPosition(uint32_t done, uint32_t total)
{
    volatile double quotient = (double)done / (double)total;
    volatile double scaled = quotient * 10000.0;
    return (int64_t)scaled;
}

void ReportProgress(HWND window, uint32_t done, uint32_t total, const char* statusFormat, const char* titleFormat)
{
    // Long enough for every status line: two ten-digit counts and a five-digit percentage make 61
    // characters.
    char text[64];

    int16_t position = (int16_t)BarPosition(done, total);
    SendDlgItemMessageA(window, IDC_PROGRESS_BAR, PBM_SETPOS, (WPARAM)(INT_PTR)position, 0);

    // The texts as the system reads them: three bytes at most for each character.
    char shown[3 * sizeof(text)];

    wsprintfA(text, statusFormat, (DWORD)done, (DWORD)total, ProgressPercentage(done, total));
    SendDlgItemMessageA(window, IDC_PROGRESS_TEXT, WM_SETTEXT, 0, (LPARAM)SystemText(text, shown, sizeof(shown)));

    wsprintfA(text, titleFormat, ProgressPercentage(done, total));
    SetWindowTextA(window, SystemText(text, shown, sizeof(shown)));
}
