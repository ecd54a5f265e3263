/*
 * Takes a snapshot of the current process's memory from the system's counters and a walk over its
 * address space; counters that cannot be read stay 0.
 */
#include "ProcessMemory.h"

#include <windows.h>
#include <psapi.h>

namespace hostsim {

ProcessMemory MeasureProcessMemory() {
  ProcessMemory memory;
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    memory.workingSet = counters.WorkingSetSize;
    memory.commitCharge = counters.PagefileUsage;
  }
  MEMORY_BASIC_INFORMATION region = {};
  const char* address = nullptr;
  while (VirtualQuery(address, &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
      memory.committedPrivate += region.RegionSize;
    }
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    // Each step must move forward; a sum that wraps round would otherwise restart the walk.
    if (next <= address) break;  // the top of the address space
    address = next;
  }
  return memory;
}

}  // namespace hostsim
