// Window properties: named values that others keep with a window (SetPropA), as a control keeps
// what it needs about a window that it has put a procedure in front of. Names compare without
// regard to case; the values go with the window when it is destroyed.
#include <strings.h>

#include "window_system.h"

namespace {

// The window's property of that name, or the end of its properties when it has none.
std::vector<std::pair<std::string, HANDLE>>::iterator FindPropertyLocked(Window* window, const char* name)
{
    auto& properties = window->properties;
    auto at = properties.begin();
    while (at != properties.end() && strcasecmp(at->first.c_str(), name) != 0)
        ++at;
    return at;
}

// The window, when both it and the name are good (atoms are no names the layer knows).
Window* PropertyOwnerLocked(HWND handle, const char* name)
{
    Window* window = FindWindowOrFailLocked(handle);
    if (window != nullptr && (name == nullptr || IS_INTRESOURCE(name))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return window;
}

// The value of the window's property of that name, or null when it has none; taken from the window
// where remove is set.
HANDLE PropertyValue(HWND handle, const char* name, bool remove)
{
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    Window* window = PropertyOwnerLocked(handle, name);
    if (window == nullptr)
        return nullptr;
    auto at = FindPropertyLocked(window, name);
    if (at == window->properties.end())
        return nullptr;
    HANDLE data = at->second;
    if (remove)
        window->properties.erase(at);
    return data;
}

}  // namespace

BOOL SetPropA(HWND handle, LPCSTR name, HANDLE data)
{
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    Window* window = PropertyOwnerLocked(handle, name);
    if (window == nullptr)
        return FALSE;
    auto at = FindPropertyLocked(window, name);
    if (at != window->properties.end())
        at->second = data;
    else
        window->properties.emplace_back(name, data);
    return TRUE;
}

HANDLE GetPropA(HWND handle, LPCSTR name)
{
    return PropertyValue(handle, name, false);
}

HANDLE RemovePropA(HWND handle, LPCSTR name)
{
    return PropertyValue(handle, name, true);
}
