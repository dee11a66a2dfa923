// When the export runs: after the process that changed the associations is done with them, that is
// when it next waits for input or when it ends, whichever comes first; and at the end of any program
// that finds changes no export has seen.
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "layer/registry/registry_store.h"
#include "layer/desktop/association_export.h"
#include "desktop_files.h"
#include "layer/desktop/desktop_export.h"

namespace {

std::atomic<bool> changedHere{false};
std::once_flag exitHook;

void ExportAtExit(void)
{
    ExportAssociationsWhenIdle();
    FlushExportReports();
}

}  // namespace

void NoteAssociationsChanged(void)
{
    changedHere.store(true);
    std::call_once(exitHook, [] { atexit(ExportAtExit); });
}

bool AssociationsChangedHere(void)
{
    return changedHere.load();
}

void ExportAssociationsWhenIdle(void)
{
    if (changedHere.exchange(false))
        LayerExportAssociationsIfChanged();
}

void ExportAssociationsAtProgramEnd(void)
{
    changedHere.store(false);
    if (StoreOpenedInThisProcess() == 1)
        LayerExportAssociationsIfChanged();
    FlushExportReports();
}
