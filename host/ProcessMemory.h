// The simulated softphone's own memory, as the demo reports it before and
// after the plug-in loads a voice: the working set and commit charge the
// system keeps for the process, and the committed private memory counted
// region by region (under Wine the system's private usage reads 0).
// Any thread; no state.
#pragma once

#include <cstdint>

namespace hostsim {

struct ProcessMemory {
  uint64_t workingSet = 0;        // GetProcessMemoryInfo WorkingSetSize
  uint64_t commitCharge = 0;      // GetProcessMemoryInfo PagefileUsage
  uint64_t committedPrivate = 0;  // committed MEM_PRIVATE regions (VirtualQuery)
};

ProcessMemory MeasureProcessMemory();

}  // namespace hostsim
