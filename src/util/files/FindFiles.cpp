#include "util/files/FindFiles.h"

#include "util/Owners.h"

namespace parlix {

bool ForEachFindEntry(const std::wstring& pattern, const FindEntryVisitor& visit) {
  WIN32_FIND_DATAW entry;
  FindPtr find(FindFirstFileW(pattern.c_str(), &entry));
  if (find.get() == INVALID_HANDLE_VALUE) return false;
  do {
    if (!visit(entry)) break;
  } while (FindNextFileW(find.get(), &entry));
  return true;
}

bool IsDirectoryEntry(const WIN32_FIND_DATAW& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace parlix
