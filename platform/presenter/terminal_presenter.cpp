// The terminal presenter. Until it draws, the layer behaves as without a terminal.
#include "layer/presenter_link.h"

bool PresenterStart(void)
{
    return false;
}

void PresenterStop(void)
{
}

bool PresenterActive(void)
{
    return false;
}
