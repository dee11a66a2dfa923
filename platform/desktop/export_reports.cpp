// The export's problems on standard error, named after the program, control characters of the
// names in them as visible escapes. While the presenter draws a dialog in the terminal, a line there
// would tear the picture, so they wait for the program's end.
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "layer/core/announcements.h"
#include "layer/text/locale_text.h"
#include "desktop_files.h"

namespace {

std::mutex reportLock;
std::vector<std::string> waiting;

void WriteWaitingLocked(void)
{
    if (LayerTerminalHeld())
        return;
    for (const std::string& line : waiting)
        fputs(line.c_str(), stderr);
    waiting.clear();
}

}  // namespace

void ReportExportProblem(const std::string& text)
{
    std::lock_guard<std::mutex> held(reportLock);
    waiting.push_back(std::string(program_invocation_short_name) + ": desktop files: " + VisibleName(text) + "\n");
    WriteWaitingLocked();
}

void FlushExportReports(void)
{
    std::lock_guard<std::mutex> held(reportLock);
    WriteWaitingLocked();
}
