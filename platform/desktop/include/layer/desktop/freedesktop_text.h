// Texts for the files of the desktop export: each format's own escaping, and names built from
// registry names. Everything that comes from the registry passes through here.
#pragma once

#include <string>

// Windows-1252 as UTF-8. False for a text with control characters or with the bytes that
// Windows-1252 leaves unassigned: no file of the export could carry it back unchanged.
bool ExportableText(const std::string& ansi, std::string* utf8);
bool IsUtf8(const std::string& bytes);
// ASCII letters in lower case, every other byte as it is.
std::string AsciiLowered(std::string text);
// A menu text without the ampersands that mark its access key ("&&" stays one "&").
std::string WithoutAccessKeys(const std::string& menuText);

// Any bytes as a part of a file name or a MIME type: letters, digits and '_' stay, every other
// byte becomes '-' and two hex digits. No two names give the same part, and the part holds no '.'.
std::string NamePart(const std::string& bytes);
// The bytes back from such a part; false when it is not one.
bool FromNamePart(const std::string& part, std::string* bytes);

std::string XmlEscaped(const std::string& utf8);
// A desktop entry's string value: backslash, newline, tab and carriage return escaped, a leading
// blank as \s.
std::string DesktopValue(const std::string& utf8);
// A word of an Exec key that every reader of Exec keys takes as it is, whether it follows the
// Desktop Entry rules or only splits at blanks (xdg-open outside a desktop session): ASCII letters,
// digits and / . _ - + , = : @, so no quote, escape or field code is ever needed. The program, the
// first word, may hold UTF-8 beyond ASCII as well: it is only ever handed to exec as bytes.
bool IsPlainExecWord(const std::string& word, bool isProgram);
// One word for a POSIX shell, in single quotes.
std::string ShellWord(const std::string& bytes);
// The shared-mime-info glob of an extension (".pz00000" gives "*.pz00000"), its own '*', '?' and
// '[' matching only themselves.
std::string ExtensionGlob(const std::string& extension);
