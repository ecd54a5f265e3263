// Directory listing through FindFirstFileW/FindNextFileW in the order the
// file system returns the entries. Any thread; no state.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace parlix {

// Called for each listed entry (".", ".." included); return false to stop.
using FindEntryVisitor = std::function<bool(const WIN32_FIND_DATAW& entry)>;

// Lists the entries matching `pattern` (a directory, a backslash and a
// wildcard name). False when the listing cannot start.
bool ForEachFindEntry(const std::wstring& pattern, const FindEntryVisitor& visit);

bool IsDirectoryEntry(const WIN32_FIND_DATAW& entry);

}  // namespace parlix
