// Points the test program's own import slots of a system function somewhere
// else for the lifetime of the object (the plug-in's code linked into a unit
// test calls system functions through these slots). Lets a test stand in for
// the clock, the sound device or the debugger output without a code path in
// the product. Test thread only; no other thread may call the function while
// the slots change.
#pragma once

#include <windows.h>

#include <vector>

namespace testing_support {

class ImportPatch {
 public:
  ImportPatch(const char* function, const void* replacement);
  ~ImportPatch();
  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;
  // False when the program does not import the function by name.
  bool applied() const { return !saved_.empty(); }

 private:
  struct Slot {
    DWORD_PTR* address;
    DWORD_PTR original;
  };
  std::vector<Slot> saved_;
};

// Replaces the slots for good (for the whole test program); false when the
// function is not imported.
bool ReplaceImport(const char* function, const void* replacement);

}  // namespace testing_support
