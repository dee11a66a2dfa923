// The class table: the built-in window classes by name, as Windows registers its own controls, and
// the one query through which the presenter and automation see what a class keeps of a window.
#include <strings.h>

#include "controls/controls.h"

namespace {

const WindowClass* const builtInClasses[] = {
    &dialogClass, &staticClass, &editClass, &buttonClass, &upDownClass, &progressBarClass,
};

}  // namespace

const WindowClass* FindWindowClass(const char* name)
{
    if (name == nullptr || IS_INTRESOURCE(name))
        return nullptr;
    for (const WindowClass* windowClass : builtInClasses) {
        if (strcasecmp(windowClass->name, name) == 0)
            return windowClass;
    }
    return nullptr;
}

ClassView DescribeLocked(const Window* window)
{
    ClassView view = {};
    if (window->windowClass->describe != nullptr)
        window->windowClass->describe(window, &view);
    return view;
}
