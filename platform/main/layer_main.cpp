// The process entry of a Linux program: joins the arguments into one command line, as Windows hands
// it to WinMain, shows the windows in the terminal when there is one, and runs WinMain; at the end,
// the desktop files catch up with changes to the file associations that no export has seen.
#include <string>
#include <vector>

#include "parcella_layer.h"
#include "layer/presenter_link.h"
#include "../desktop/association_export.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

int main(int argc, char** argv)
{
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
    ExportAssociationsAtProgramEnd();
    return result;
}
