// What the process holds, counted in ways that also work under Wine (where
// GetProcessHandleCount answers 0): for leak checks and the soak.
#pragma once

#include <windows.h>

#include <cstdint>

namespace testing_support {

// The process's entries in the system's handle list; -1 when it cannot be read.
int CountListedHandles();
// Bytes of busy blocks in all heaps of the process (HeapWalk).
uint64_t HeapBusyBytes();

}  // namespace testing_support
