// The process entry of a Linux program: answers --help and --version; otherwise joins the arguments
// into one command line, as Windows hands it to WinMain, shows the windows in the terminal when there
// is one, and runs WinMain; at the end, the desktop files catch up with changes to the file
// associations that no export has seen. Steward's current directory must be its program folder.
#include <cstring>
#include <string>
#include <vector>

#include "help_and_version.h"
#include "program_folder.h"
#include "layer/presenter_link.h"
#include "parcella_layer.h"
#include "../desktop/association_export.h"
#include "../files/file_names.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
// The program's name, from its build (parcella_layer_entry).
extern const char LAYER_PROGRAM_NAME[];

namespace {

// One argument as the command line carries it. An argument in double quotes with none inside is the
// quoted path of a Windows command line and stays as it is. Any other quote is part of a Linux name,
// which Windows cannot have: the programs remove every quote and would take the name for another, so
// the quote goes on as a byte that the layer's file functions refuse in a name.
std::string CommandLineArgument(const std::string& argument)
{
    size_t length = argument.size();
    if (length >= 2 && argument[0] == '"' && argument[length - 1] == '"' &&
        argument.find('"', 1) == length - 1)
        return argument;
    std::string carried = argument;
    for (char& ch : carried) {
        if (ch == '"')
            ch = NAME_QUOTE_STAND_IN;
    }
    return carried;
}

}  // namespace

int main(int argc, char** argv)
{
    if (AnswerHelpOrVersion(LAYER_PROGRAM_NAME, argc, argv))
        return 0;
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += CommandLineArgument(argv[i]);
    }
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');

    if (strcmp(LAYER_PROGRAM_NAME, "Steward") == 0)
        RequireProgramsInCurrentDirectory();
    PresenterStart();
    int result = WinMain(LayerProgramInstance(), nullptr, commandLine.data(), SW_SHOWDEFAULT);
    PresenterStop();
    ExportAssociationsAtProgramEnd();
    return result;
}
