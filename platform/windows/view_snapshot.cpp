// What the presenter draws: a snapshot of the visible top-level windows with their controls, each
// control as its class shows it; and the screen size that centred dialogs are placed in.
#include "window_system.h"

namespace {

bool IsShownLocked(const Window* window)
{
    return window->initialized == 1 && window->ended == 0 && (window->style & WS_VISIBLE) != 0;
}

}  // namespace

std::vector<LayerWindowView> LayerSnapshotViews(void)
{
    WindowSystem& system = TheWindowSystem();
    std::lock_guard<std::mutex> held(system.lock);
    std::vector<LayerWindowView> views;
    for (HWND handle : system.topLevel) {
        Window* window = FindWindowLocked(handle);
        if (!IsShownLocked(window))
            continue;
        LayerWindowView view;
        view.window = handle;
        view.className = window->windowClass->name;
        view.text = window->text;
        view.style = window->style;
        view.x = window->x;
        view.y = window->y;
        view.cx = window->cx;
        view.cy = window->cy;
        ClassView look = DescribeLocked(window);
        view.messageBox = look.messageBox;
        view.messageBoxType = look.messageBoxType;
        view.enabled = window->enabled == 1;
        std::vector<ClassView> looks;
        std::vector<DialogCode> codes;
        DialogCode focus = {window->focusChild, 0};
        for (HWND child : window->children) {
            looks.push_back(DescribeLocked(FindWindowLocked(child)));
            codes.push_back({child, looks.back().dialogCode});
            if (child == window->focusChild)
                focus.code = looks.back().dialogCode;
        }
        HWND defaultButton = DefaultButtonAmong(focus, codes);
        for (size_t i = 0; i < window->children.size(); ++i) {
            HWND child = window->children[i];
            Window* control = FindWindowLocked(child);
            if ((control->style & WS_VISIBLE) == 0)
                continue;
            LayerControlView controlView;
            controlView.window = child;
            controlView.className = control->windowClass->name;
            controlView.text = control->text;
            controlView.style = control->style;
            controlView.id = control->id;
            controlView.x = control->x;
            controlView.y = control->y;
            controlView.cx = control->cx;
            controlView.cy = control->cy;
            controlView.focused = window->focusChild == child;
            controlView.enabled = control->enabled == 1;
            controlView.isDefault = defaultButton == child;
            controlView.rangeLow = looks[i].rangeLow;
            controlView.rangeHigh = looks[i].rangeHigh;
            controlView.position = looks[i].position;
            view.controls.push_back(controlView);
        }
        views.push_back(view);
    }
    return views;
}

void LayerSetScreenSize(int cxDialogUnits, int cyDialogUnits)
{
    WindowSystem& system = TheWindowSystem();
    std::lock_guard<std::mutex> held(system.lock);
    system.screenCx = cxDialogUnits;
    system.screenCy = cyDialogUnits;
    for (HWND handle : system.topLevel) {
        Window* window = FindWindowLocked(handle);
        if (window->centred == 1)
            CentreOnScreenLocked(window);
    }
    NoteViewChange();
}
