// The class table: the built-in window classes by name, as Windows registers its own controls, and
// the one query through which the presenter and automation see a window as its class shows it. A
// class is a record in a file of its own in controls/; this table is the one place that lists them.
#include <strings.h>

#include "window_system.h"

extern const WindowClass dialogClass, staticClass, editClass, buttonClass, upDownClass, progressBarClass;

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

void ViewBaseLocked(const Window* window, LayerViewBase* view)
{
    view->window = window->handle;
    view->className = window->windowClass->name;
    view->text = window->text;
    view->style = window->style;
    view->x = window->x;
    view->y = window->y;
    view->cx = window->cx;
    view->cy = window->cy;
    view->enabled = window->enabled == 1;
}

LayerControlView DescribeLocked(const Window* window)
{
    LayerControlView view = {};
    ViewBaseLocked(window, &view);
    view.id = window->id;
    if (window->windowClass->describe != nullptr)
        window->windowClass->describe(window, &view);
    return view;
}
