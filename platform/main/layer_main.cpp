// The process entry of a Linux program: answers --help and --version; otherwise joins the arguments
// into one command line, as Windows hands it to WinMain, shows the windows in the terminal when there
// is one, and runs WinMain.
#include <string>
#include <vector>

#include "help_and_version.h"
#include "layer/presenter_link.h"
#include "parcella_layer.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
// The program's name, from its build (parcella_layer_entry).
extern const char LAYER_PROGRAM_NAME[];

int main(int argc, char** argv)
{
    if (AnswerHelpOrVersion(LAYER_PROGRAM_NAME, argc, argv))
        return 0;
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');

    PresenterStart();
    int result = WinMain(LayerProgramInstance(), nullptr, commandLine.data(), SW_SHOWDEFAULT);
    PresenterStop();
    return result;
}
