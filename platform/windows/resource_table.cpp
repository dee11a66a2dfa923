// The programs' resources: each program's generated source registers its set before main runs; the
// program's instance handle names everything registered in the process.
#include <mutex>
#include <vector>

#include "layer/windows/resources.h"

namespace {

struct ResourceTable {
    std::mutex lock;
    std::vector<const LayerResourceSet*> sets;
};

// Made on first use: registration runs from other files' static initializers.
ResourceTable& TheResourceTable(void)
{
    static ResourceTable* table = new ResourceTable();
    return *table;
}

char programModule;

}  // namespace

void LayerRegisterResources(const LayerResourceSet* resources)
{
    if (resources == nullptr)
        return;
    ResourceTable& table = TheResourceTable();
    std::lock_guard<std::mutex> held(table.lock);
    table.sets.push_back(resources);
}

HINSTANCE LayerProgramInstance(void)
{
    return (HINSTANCE)&programModule;
}

const LayerDialogTemplate* LayerFindDialogTemplate(HINSTANCE instance, int id)
{
    // Null stands for the program itself, as on Windows.
    if (instance != nullptr && instance != LayerProgramInstance())
        return nullptr;
    ResourceTable& table = TheResourceTable();
    std::lock_guard<std::mutex> held(table.lock);
    // The set registered last wins, so a test's own template stands in front of a program's.
    for (auto set = table.sets.rbegin(); set != table.sets.rend(); ++set) {
        for (int i = 0; i < (*set)->dialogCount; ++i) {
            if ((*set)->dialogs[i].id == id)
                return &(*set)->dialogs[i];
        }
    }
    return nullptr;
}
