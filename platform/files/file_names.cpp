// Names that Windows cannot give a file.
#include "layer/files/file_names.h"

#include <cstdlib>

#include <unistd.h>

uint8_t HoldsCharacterWindowsNamesLack(const char* text)
{
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at != 0; ++at) {
        if (*at < 0x20 || *at == '"')
            return 1;
    }
    return 0;
}

uint8_t IsNameWindowsCannotHave(const char* name)
{
    if (HoldsCharacterWindowsNamesLack(name) == 1)
        return 1;
    if (name[0] == '/')
        return 0;
    char* folder = getcwd(nullptr, 0);
    if (folder == nullptr)
        return 0;
    uint8_t lacking = HoldsCharacterWindowsNamesLack(folder);
    std::free(folder);
    return lacking;
}
