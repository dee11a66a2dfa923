// Static controls: a text and nothing more. The dialog manager gives them no focus.
#include "controls.h"

namespace {

LRESULT CALLBACK StaticProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETDLGCODE)
        return DLGC_STATIC;
    return DefWindowProcA(handle, message, wParam, lParam);
}

void DescribeStatic(const Window*, ClassView* view)
{
    view->dialogCode = DLGC_STATIC;
}

}  // namespace

const WindowClass staticClass = {"STATIC", StaticProcedure, nullptr, DescribeStatic};
