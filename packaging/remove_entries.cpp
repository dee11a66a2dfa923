// The uninstaller's helper: removes the setting and the Explorer integration with the very operations
// of Steward's "Deinstallieren", so that uninstalling removes the same keys under the same rules (a
// key that still holds another product's or another verb's subkey stays). Unlike the dialog, which
// stays open for another try, it attempts the integration also when the setting could not be
// removed: the programs go in any case. Shows nothing; the exit code has bit 0 set when the
// setting's removal failed and bit 1 when the integration's did.
#include <cstdint>

#include "settings_store.h"
#include "shell_integration.h"
#include "win_api.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    uint8_t settingRemoved = RemoveSettings();
    uint8_t integrationRemoved = UnregisterShell();
    return (settingRemoved == 1 ? 0 : 1) | (integrationRemoved == 1 ? 0 : 2);
}
