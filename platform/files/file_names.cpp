// Names that Windows cannot give a file.
#include "file_names.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>

uint8_t HoldsQuote(const char* text)
{
    return std::strchr(text, '"') != nullptr ? 1 : 0;
}

uint8_t IsNameWindowsCannotHave(const char* name)
{
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(name); *at != 0; ++at) {
        if (*at < 0x20 || *at == '"')
            return 1;
    }
    if (name[0] == '/')
        return 0;
    char* folder = getcwd(nullptr, 0);
    if (folder == nullptr)
        return 0;
    uint8_t quoted = HoldsQuote(folder);
    std::free(folder);
    return quoted;
}
