// The common controls (up-down, progress bar) are built in; initialising them only checks the
// record, as Windows does.
#include "layer/windows/windows.h"

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    return init != nullptr && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
