// What the message boxes showed while the presenter had the terminal. The screen they were drawn on
// goes when the terminal is given back, so each box's line is written to standard error afterwards:
// the summary or the error stays in the scrollback and in a log. Boxes come from any thread (Mender's
// worker shows its own). Other lines of the layer for standard error, and the programs' debug lines
// (OutputDebugStringA), wait with them, in order.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "layer/text/locale_text.h"
#include "layer/presenter/presenter_link.h"
#include "terminal_presenter.h"

namespace {

std::mutex recordLock;
// Each line in the terminal's encoding, converted when it was kept.
std::vector<std::string> keptLines;
std::atomic<uint64_t> debugLines{0};

void WriteLine(const std::string& line)
{
    std::string bytes = line + "\n";
    fwrite(bytes.data(), 1, bytes.size(), stderr);
}

}  // namespace

void OutputDebugStringA(LPCSTR text)
{
    if (text == nullptr)
        return;
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    debugLines.fetch_add(1);
    PresenterWriteLine(LocaleTextFromWindows1252(line));
}

uint64_t DebugLinesWritten(void)
{
    return debugLines.load();
}

void PresenterKeepMessage(const std::string& line)
{
    std::lock_guard<std::mutex> held(recordLock);
    keptLines.push_back(LocaleTextFromWindows1252(line));
}

void PresenterWriteLine(const std::string& line)
{
    std::lock_guard<std::mutex> held(recordLock);
    if (PresenterActive()) {
        keptLines.push_back(line);
        return;
    }
    WriteLine(line);
    fflush(stderr);
}

void WriteKeptMessages(void)
{
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> held(recordLock);
        lines.swap(keptLines);
    }
    for (const std::string& line : lines)
        WriteLine(line);
    fflush(stderr);
}
