// Static controls: a text and nothing more. The dialog manager gives them no focus. Texts wrap at
// blanks (SS_LEFT, SS_CENTER, SS_RIGHT) or stay on their line (SS_LEFTNOWORDWRAP, SS_SIMPLE).
#include "controls.h"

extern const WindowClass staticClass;

namespace {

LRESULT CALLBACK StaticProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETDLGCODE)
        return DLGC_STATIC;
    return DefWindowProcA(handle, message, wParam, lParam);
}

// A label of the text styles; the pictures, rectangles and frames show nothing.
void DescribeStatic(const Window* window, LayerControlView* view)
{
    view->dialogCode = DLGC_STATIC;
    LayerElement label = LookElement(ELEMENT_LABEL);
    switch (window->style & SS_TYPEMASK) {
    case SS_LEFT:
        label.wraps = true;
        break;
    case SS_LEFTNOWORDWRAP:
    case SS_SIMPLE:
        break;
    case SS_CENTER:
        label.alignment = ALIGN_CENTRE;
        label.wraps = true;
        break;
    case SS_RIGHT:
        label.alignment = ALIGN_RIGHT;
        label.wraps = true;
        break;
    default:
        return;
    }
    label.accessMarks = (window->style & SS_NOPREFIX) == 0;
    label.middle = (window->style & SS_CENTERIMAGE) != 0;
    view->look.push_back(label);
}

}  // namespace

const WindowClass staticClass = {"STATIC", StaticProcedure, nullptr, DescribeStatic};
