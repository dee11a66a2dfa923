// The terminal's title shows the topmost window's text, as the task bar does on Windows. A terminal
// keeps no record of the title it had, but xterm and tmux keep a stack of titles (CSI 22 t saves,
// CSI 23 t restores): where they are known to, the title from before is saved at the start and put
// back at the end. Elsewhere (GNU screen, the Linux console) nothing could put it back, so the title
// is not changed at all rather than left showing the last window.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "layer/text/locale_text.h"
#include "terminal_presenter.h"

namespace {

const char SAVE_TITLE[] = "\033[22;0t";
const char RESTORE_TITLE[] = "\033[23;0t";

int titleDescriptor = -1;
std::string lastTitle;
bool titleSet = false;

bool StartsWith(const char* text, const char* start)
{
    return text != nullptr && strncmp(text, start, strlen(start)) == 0;
}

// xterm and the terminals that take its name (VTE, kitty, Alacritty, foot among them), and tmux,
// whatever TERM it gives its panes.
bool KeepsTitleStack(void)
{
    const char* term = getenv("TERM");
    const char* tmux = getenv("TMUX");
    if (tmux != nullptr && tmux[0] != '\0')
        return true;
    return StartsWith(term, "xterm") || StartsWith(term, "tmux") || StartsWith(term, "foot") ||
           StartsWith(term, "alacritty");
}

void WriteAll(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = write(titleDescriptor, bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            return;
        done += (size_t)written;
    }
}

}  // namespace

void StartTerminalTitle(int descriptor)
{
    titleDescriptor = KeepsTitleStack() ? descriptor : -1;
    titleSet = false;
    lastTitle.clear();
    if (titleDescriptor >= 0)
        WriteAll(SAVE_TITLE);
}

void SetTerminalTitle(const std::string& windowsText)
{
    if (titleDescriptor < 0 || (titleSet && windowsText == lastTitle))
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
    WriteAll("\033]0;" + LocaleTextFromWindows1252(clean) + "\007");
}

void EndTerminalTitle(void)
{
    if (titleDescriptor >= 0)
        WriteAll(RESTORE_TITLE);
    titleDescriptor = -1;
}

std::string TitleRestoreSequence(void)
{
    return titleDescriptor >= 0 ? RESTORE_TITLE : "";
}
