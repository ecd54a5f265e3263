/*
 * Redirects functions the program imports by name, by walking the import table of its loaded image
 * and overwriting the address slots that calls go through. ImportPatch remembers each old address
 * and puts it back on destruction, while ReplaceImport keeps no record.
 */
#include "ImportPatch.h"

#include <cstring>
#include <functional>

namespace testing_support {
namespace {

// The slot's page may be read-only, so it is made writable for the store and then given its former
// protection. The last call still passes a pointer because VirtualProtect fails without one.
void WriteSlot(DWORD_PTR* slot, DWORD_PTR value) {
  DWORD protection = 0;
  VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &protection);
  *slot = value;
  VirtualProtect(slot, sizeof(*slot), protection, &protection);
}

// Calls `visit` with every import slot of the program that names `function`.
void ForEachImportSlot(const char* function, const std::function<void(DWORD_PTR*)>& visit) {
  auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
  for (; descriptor->Name != 0; ++descriptor) {
    // The loader overwrote the second array with addresses, so names come from the first; equal
    // indexes belong together.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal carries no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
      visit(reinterpret_cast<DWORD_PTR*>(&slots->u1.Function));
    }
  }
}

}  // namespace

ImportPatch::ImportPatch(const char* function, const void* replacement) {
  ForEachImportSlot(function, [&](DWORD_PTR* slot) {
    saved_.push_back({slot, *slot});
    WriteSlot(slot, reinterpret_cast<DWORD_PTR>(replacement));
  });
}

ImportPatch::~ImportPatch() {
  // Patches of the same function must end in reverse order, since a later one saved the earlier
  // one's replacement as its original.
  for (const Slot& slot : saved_) WriteSlot(slot.address, slot.original);
}

bool ReplaceImport(const char* function, const void* replacement) {
  bool replaced = false;
  ForEachImportSlot(function, [&](DWORD_PTR* slot) {
    WriteSlot(slot, reinterpret_cast<DWORD_PTR>(replacement));
    replaced = true;
  });
  return replaced;
}

}  // namespace testing_support
