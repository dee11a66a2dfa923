// A worker's progress report to its progress window: bar, status line and window text.
#include "file_transfer.h"

// The percentage, multiplied before the division (so it may differ from the bar in the last digit).
static unsigned ProgressPercentage(uint32_t done, uint32_t total)
{
    double percentage = (double)done * 100.0 / (double)total;
    return (unsigned)(uint16_t)(uint64_t)percentage;
}

void ReportProgress(HWND window, uint32_t done, uint32_t total, const char* statusFormat,
                    const char* titleFormat)
{
    // Long enough for every status line: two ten-digit counts and a five-digit percentage make 61
    // characters.
    char text[64];

    double quotient = (double)done / (double)total;
    int64_t position = (int64_t)(quotient * 10000.0);
    SendDlgItemMessageA(window, IDC_PROGRESS_BAR, PBM_SETPOS, (WPARAM)(INT_PTR)(int16_t)position, 0);

    wsprintfA(text, statusFormat, (DWORD)done, (DWORD)total, ProgressPercentage(done, total));
    SendDlgItemMessageA(window, IDC_PROGRESS_TEXT, WM_SETTEXT, 0, (LPARAM)text);

    wsprintfA(text, titleFormat, ProgressPercentage(done, total));
    SetWindowTextA(window, text);
}
