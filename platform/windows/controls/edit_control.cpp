// Edit controls: a one-line field whose state is its text. It wants the typed characters and the
// arrow keys; a click gives it the focus. Typing goes into a writable field, and a number field
// (ES_NUMBER) takes digits only.
#include "controls.h"

extern const WindowClass editClass;

namespace {

const DWORD EDIT_DIALOG_CODE = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;

void Type(HWND handle, char ch)
{
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    Window* field = FindWindowLocked(handle);
    if (field == nullptr || (field->style & ES_READONLY) != 0 || ch == 0)
        return;
    if ((field->style & ES_NUMBER) != 0 && (ch < '0' || ch > '9'))
        return;
    field->text += ch;
    NoteViewChange();
}

LRESULT CALLBACK EditProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        return EDIT_DIALOG_CODE;
    case WM_CHAR:
        Type(handle, (char)wParam);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(handle);
        return 0;
    default:
        return DefWindowProcA(handle, message, wParam, lParam);
    }
}

// Its text on an entry line, aligned as its style says, in brackets where it has a border.
void DescribeEdit(const Window* window, LayerControlView* view)
{
    view->dialogCode = EDIT_DIALOG_CODE;
    LayerElement field = LookElement(ELEMENT_FIELD);
    if ((window->style & ES_CENTER) != 0)
        field.alignment = ALIGN_CENTRE;
    else if ((window->style & ES_RIGHT) != 0)
        field.alignment = ALIGN_RIGHT;
    field.bordered = (window->style & WS_BORDER) != 0;
    view->look.push_back(field);
}

}  // namespace

const WindowClass editClass = {"EDIT", EditProcedure, nullptr, DescribeEdit};
