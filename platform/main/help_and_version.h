// --help and --version for the Linux programs, which Windows programs do not have: alone on the
// command line, each prints to standard output and the program ends. "./--help" still names a file.
#pragma once

// True when the command line was one of them and its answer has been printed.
bool AnswerHelpOrVersion(const char* programName, int argc, char** argv);

// The first line of --help, how the program is called: "Aufruf: Cleaver DATEI". Written to standard
// error when the command line has more than the one argument it takes.
void PrintUsageLine(const char* programName);
