// The answers to --help and --version: what the program does, how to call it and where its setting
// is kept, or the project's version; in the terminal's encoding.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "layer/registry/registry_store.h"
#include "layer/text/locale_text.h"
#include "help_and_version.h"

namespace {

// Looks a program up by name in a fixed table and builds its help text or its call line from the
// entry. AnswerHelpOrVersion and PrintUsageLine are the ways in; both set the character locale
// first, because Print then converts the Windows-1252 texts for the terminal. A name without an
// entry still gets an answer, only without argument and purpose.
struct ProgramUsage {
    const char* name;
    const char* call;
    const char* purpose;
};

// The name is compared exactly, including case, with what the caller passes. An empty call means
// that the program takes no argument.
const ProgramUsage USAGES[] = {
    {"Cleaver", "DATEI",
     "Teilt DATEI in Teildateien auf (DATEI.pz00000, DATEI.pz00001, ...), die neben ihr\n"
     "abgelegt werden; die Größe der Teildateien wird im Terminal abgefragt. Mender fügt\n"
     "sie wieder zusammen.\n"},
    {"Mender", "DATEI.pz00000",
     "Prüft alle Teildateien der Reihe, die mit der Startteildatei DATEI.pz00000 beginnt, und\n"
     "fügt sie danach zu DATEI zusammen.\n"},
    {"Steward", "",
     "Stellt den Übertragungsspeicher ein, über den Cleaver und Mender die Daten kopieren, und\n"
     "trägt die Explorer-Integration für den Ordner ein, in dem es gestartet wird (dort liegen\n"
     "Cleaver und Mender). \"Deinstallieren\" entfernt alle Einträge wieder.\n"},
};

void Print(const std::string& windowsText, FILE* stream = stdout)
{
    std::string bytes = LocaleTextFromWindows1252(windowsText);
    fwrite(bytes.data(), 1, bytes.size(), stream);
}

const ProgramUsage* UsageOf(const char* programName)
{
    // By reference, because the address of the entry is returned: it must point into the table,
    // not at a copy that ends with the loop.
    for (const ProgramUsage& usage : USAGES) {
        if (strcmp(usage.name, programName) == 0)
            return &usage;
    }
    return nullptr;
}

std::string UsageLine(const char* programName)
{
    const ProgramUsage* usage = UsageOf(programName);
    std::string call = programName;
    // Without the test for an empty call, a blank would trail the name. "Cleaver" gives "Aufruf:
    // Cleaver DATEI", "Steward" just "Aufruf: Steward".
    if (usage != nullptr && usage->call[0] != '\0')
        call = call + " " + usage->call;
    return "Aufruf: " + call + "\n";
}

void PrintHelp(const char* programName)
{
    const ProgramUsage* usage = UsageOf(programName);
    Print(UsageLine(programName) + (usage != nullptr ? usage->purpose : "") +
          "Die Dialoge erscheinen im Terminal, auch wenn die Ausgabe umgeleitet ist: Tab wechselt\n"
          "das Feld, Auf und Ab ändern den Wert, Eingabe bestätigt, Esc bricht ab.\n"
          "Die Einstellung und die Integration stehen in der Registrierungsdatei\n");
    // The path as the file system has it, not as a Windows-1252 text.
    printf("  %s\n", StorePath().c_str());
    Print("(eine andere mit PARCELLA_REGISTRY=DATEI); parcella-reg query 'HKLM\\Software' /s\n"
          "zeigt sie an.\n"
          "\n"
          "  --help     diese Hilfe\n"
          "  --version  die Version\n");
}

}  // namespace

bool AnswerHelpOrVersion(const char* programName, int argc, char** argv)
{
    // The count is tested first, so argv[1] is read only when it exists. On false nothing has been
    // printed and the locale is unchanged.
    if (argc != 2 || (strcmp(argv[1], "--help") != 0 && strcmp(argv[1], "--version") != 0))
        return false;
    // A C program starts in the "C" locale; this takes the character set from the environment and
    // leaves the other categories alone.
    setlocale(LC_CTYPE, "");
    if (strcmp(argv[1], "--version") == 0)
        Print(std::string(programName) + " (Parcella) " + PARCELLA_VERSION + "\n");
    else
        PrintHelp(programName);
    fflush(stdout);
    return true;
}

void PrintUsageLine(const char* programName)
{
    setlocale(LC_CTYPE, "");
    Print(UsageLine(programName), stderr);
    fflush(stderr);
}
