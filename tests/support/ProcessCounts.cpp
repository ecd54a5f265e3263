/*
 * Measures the handles and the heap memory of the current process, so that a caller can compare
 * two readings. One function filters a list copied from the system, the other walks the heaps in
 * place; neither keeps state between calls.
 */
#include "ProcessCounts.h"

#include <algorithm>
#include <vector>

namespace testing_support {

namespace {

// The system's handle list (NtQuerySystemInformation class 16), which Wine
// keeps even though GetProcessHandleCount answers 0 there.
struct SystemHandleEntry {
  ULONG ownerPid;
  UCHAR objectType;
  UCHAR flags;
  USHORT handle;
  PVOID object;
  ACCESS_MASK access;
};
constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

}  // namespace

int CountListedHandles() {
  using QueryFunction = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<QueryFunction>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return -1;
  std::vector<ULONG> buffer(16384);
  for (;;) {
    ULONG needed = 0;
    const ULONG size = static_cast<ULONG>(buffer.size() * sizeof(ULONG));
    const LONG status = query(kSystemHandleInformation, buffer.data(), size, &needed);
    if (status == kInfoLengthMismatch && buffer.size() < (64u << 20)) {
      // At least doubles the buffer and leaves 1024 elements to spare, because the list can grow
      // between two calls. The first try has 16384 elements, or 65536 bytes; the next has 32768 or
      // more.
      buffer.resize(std::max<size_t>(buffer.size() * 2, needed / sizeof(ULONG) + 1024));
      continue;
    }
    if (status != 0) return -1;
    break;
  }
  const ULONG count = buffer[0];
  const auto* entries = reinterpret_cast<const SystemHandleEntry*>(&buffer[1]);
  // Caps the loop, so entries are read only as far as the buffer reaches, whatever count says.
  const size_t room = (buffer.size() - 1) * sizeof(ULONG) / sizeof(SystemHandleEntry);
  int mine = 0;
  for (size_t i = 0; i < std::min<size_t>(count, room); ++i) {
    if (entries[i].ownerPid == GetCurrentProcessId()) ++mine;
  }
  return mine;
}

uint64_t HeapBusyBytes() {
  std::vector<HANDLE> heaps(256);
  const DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  heaps.resize(std::min<DWORD>(count, static_cast<DWORD>(heaps.size())));
  uint64_t total = 0;
  for (HANDLE heap : heaps) {
    // The lock keeps other threads from changing the heap during the walk; a heap that cannot be
    // locked adds nothing to the total.
    if (!HeapLock(heap)) continue;
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heap, &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    }
    HeapUnlock(heap);
  }
  return total;
}

}  // namespace testing_support
