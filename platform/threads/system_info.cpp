// GetSystemInfo: the processors that the process may run on (as taskset or a container leaves them),
// and the page size.
#include <cstring>

#include <sched.h>
#include <unistd.h>

#include "layer/threads/system_info.h"

void GetSystemInfo(LPSYSTEM_INFO systemInfo)
{
    if (systemInfo == nullptr)
        return;
    std::memset(systemInfo, 0, sizeof(*systemInfo));
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        pageSize = 4096;
    DWORD processors = 0;
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        processors = static_cast<DWORD>(CPU_COUNT(&allowed));
    if (processors == 0) {
        long online = sysconf(_SC_NPROCESSORS_ONLN);
        processors = online > 0 ? static_cast<DWORD>(online) : 1;
    }
    systemInfo->dwPageSize = static_cast<DWORD>(pageSize);
    systemInfo->dwAllocationGranularity = static_cast<DWORD>(pageSize);
    systemInfo->dwNumberOfProcessors = processors;
    systemInfo->dwActiveProcessorMask =
        processors >= sizeof(DWORD_PTR) * 8 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << processors) - 1;
    systemInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t(pageSize));
    systemInfo->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(~uintptr_t(0) >> 17);
}
