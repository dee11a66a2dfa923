// The terminal to draw in. A program whose output goes into a pipe or a file (Cleaver FILE | tee log)
// still has its terminal as the controlling terminal of its session: as curses programs do, the
// presenter then talks to /dev/tty, and the pipe gets nothing of the screen.
#include <fcntl.h>
#include <unistd.h>

#include "terminal_presenter.h"

bool OpenTerminalDevice(TerminalDevice* device)
{
    *device = {nullptr, nullptr, false};
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        device->input = stdin;
        device->output = stdout;
        return true;
    }
    int descriptor = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // Two streams on one terminal, each with a descriptor of its own to close.
    int second = isatty(descriptor) ? fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : -1;
    FILE* input = second >= 0 ? fdopen(second, "r") : nullptr;
    FILE* output = input != nullptr ? fdopen(descriptor, "w") : nullptr;
    if (output == nullptr) {
        if (input != nullptr)
            fclose(input);
        else if (second >= 0)
            close(second);
        close(descriptor);
        return false;
    }
    *device = {input, output, true};
    return true;
}

void CloseTerminalDevice(TerminalDevice* device)
{
    if (device->opened) {
        fclose(device->input);
        fclose(device->output);
    }
    *device = {nullptr, nullptr, false};
}
