// The terminal description that the presenter draws with. Curses cannot draw without one, and a
// terminal whose TERM the system does not know (a new terminal's own name) would show no dialog at
// all; but every terminal of the xterm family understands xterm-256color, and every terminal vt100.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <string>

#include "terminal_presenter.h"

namespace {

const char* const FALLBACK_TERMINALS[] = {"xterm-256color", "vt100"};

// Whether the system has the description; asked without curses' own screen, which a failed start
// would leave behind.
bool DescriptionKnown(const char* type, FILE* output)
{
    int error = 0;
    if (setupterm(type, fileno(output), &error) != OK)
        return false;
    del_curterm(cur_term);
    return true;
}

}  // namespace

SCREEN* NewTerminalScreen(FILE* output, FILE* input)
{
    const char* term = getenv("TERM");
    bool named = term != nullptr && term[0] != '\0';
    if (named && DescriptionKnown(term, output))
        return newterm(term, output, input);
    for (const char* fallback : FALLBACK_TERMINALS) {
        if (!DescriptionKnown(fallback, output))
            continue;
        SCREEN* screen = newterm(fallback, output, input);
        if (screen == nullptr)
            return nullptr;
        std::string used = std::string("verwendet wird \"") + fallback + "\".";
        PresenterKeepMessage(named ? "Die Terminalbeschreibung \"" + std::string(term) + "\" ist unbekannt; " + used
                                   : "TERM ist nicht gesetzt; " + used);
        return screen;
    }
    return nullptr;
}
