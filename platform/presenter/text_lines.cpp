// Texts broken into the lines that a width of cells holds: the text's own line breaks first, then
// breaks at blanks, as a dialog's static text and a message box wrap their words.
#include "cell_drawing.h"

namespace {

// Breaks one line at blanks into lines of at most width characters; a longer word is cut.
void WrapLine(const std::wstring& line, int width, std::vector<std::wstring>* out)
{
    if ((int)line.size() <= width || width <= 0) {
        out->push_back(line);
        return;
    }
    size_t start = 0;
    while (start < line.size()) {
        size_t end = start + (size_t)width;
        if (end >= line.size()) {
            out->push_back(line.substr(start));
            return;
        }
        size_t blank = line.rfind(L' ', end);
        if (blank == std::wstring::npos || blank <= start)
            blank = end;
        out->push_back(line.substr(start, blank - start));
        start = blank;
        while (start < line.size() && line[start] == L' ')
            ++start;
    }
}

}  // namespace

std::vector<std::wstring> WrappedLines(const std::wstring& text, int width)
{
    std::vector<std::wstring> lines;
    std::wstring line;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == L'\n') {
            WrapLine(line, width, &lines);
            line.clear();
        } else if (text[i] != L'\r') {
            line.push_back(text[i]);
        }
    }
    return lines;
}

int LongestWord(const std::wstring& text)
{
    int longest = 0;
    int current = 0;
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\n' || c == L'\r') {
            current = 0;
            continue;
        }
        ++current;
        if (current > longest)
            longest = current;
    }
    return longest;
}
