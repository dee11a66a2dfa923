// What the message boxes showed while the presenter had the terminal. The screen they were drawn on
// goes when the terminal is given back, so each box's line is written to standard error afterwards:
// the summary or the error stays in the scrollback and in a log. Boxes come from any thread (Mender's
// worker shows its own).
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "../text/locale_text.h"
#include "terminal_presenter.h"

namespace {

std::mutex recordLock;
std::vector<std::string> keptLines;

}  // namespace

void PresenterKeepMessage(const std::string& line)
{
    std::lock_guard<std::mutex> held(recordLock);
    keptLines.push_back(line);
}

void WriteKeptMessages(void)
{
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> held(recordLock);
        lines.swap(keptLines);
    }
    for (const std::string& line : lines) {
        std::string bytes = LocaleTextFromWindows1252(line) + "\n";
        fwrite(bytes.data(), 1, bytes.size(), stderr);
    }
    fflush(stderr);
}
