// The terminal's title shows the topmost window's text, as the task bar does on Windows.
#include <unistd.h>

#include "../text/windows1252_text.h"
#include "terminal_presenter.h"

namespace {

std::string lastTitle;
bool titleSet = false;

void WriteAll(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            return;
        done += (size_t)written;
    }
}

}  // namespace

void SetTerminalTitle(const std::string& windowsText)
{
    if (titleSet && windowsText == lastTitle)
        return;
    lastTitle = windowsText;
    titleSet = true;
    // Control characters would end the escape sequence early or start another one.
    std::string clean = windowsText;
    for (char& c : clean) {
        unsigned char byte = (unsigned char)c;
        if (byte < 0x20 || byte == 0x7F)
            c = ' ';
    }
    WriteAll("\033]0;" + Utf8FromWindows1252(clean) + "\007");
}

void ForgetTerminalTitle(void)
{
    titleSet = false;
    lastTitle.clear();
}
