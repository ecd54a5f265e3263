#include "util/files/DirectoryTree.h"

#include "util/PathUtil.h"
#include "util/files/FindFiles.h"

#include <windows.h>

#include <vector>

namespace parlix {
namespace {

// Shorter paths are drive roots ("C:\") or less: never deleted.
constexpr size_t kMinRemovablePathChars = 4;
// "C:\" is the shortest prefix a parent can have that is worth creating.
constexpr size_t kMinParentSeparator = 3;

bool IsReparsePoint(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// The entries of `path` except "." and "..", listed before anything is
// deleted, so the deletions cannot disturb the listing.
std::vector<WIN32_FIND_DATAW> ListChildren(const std::wstring& path) {
  std::vector<WIN32_FIND_DATAW> entries;
  ForEachFindEntry(path + L"\\*", [&entries](const WIN32_FIND_DATAW& entry) {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") entries.push_back(entry);
    return true;
  });
  return entries;
}

void RemoveChildren(const std::wstring& path) {
  for (const WIN32_FIND_DATAW& entry : ListChildren(path)) {
    const std::wstring child = path + L"\\" + entry.cFileName;
    if (IsDirectoryEntry(entry) && !IsReparsePoint(entry.dwFileAttributes)) {
      RemoveDirectoryTree(child);
    } else {
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(child.c_str());
    }
  }
}

}  // namespace

void RemoveDirectoryTree(const std::wstring& path) {
  if (path.size() < kMinRemovablePathChars) return;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  if (!IsReparsePoint(attributes)) RemoveChildren(path);
  RemoveDirectoryW(path.c_str());
}

bool CreateDirectoryTree(const std::wstring& path) {
  if (path.empty() || DirectoryExists(path)) return true;
  const size_t separator = path.rfind(L'\\');
  if (separator != std::wstring::npos && separator >= kMinParentSeparator) {
    if (!CreateDirectoryTree(path.substr(0, separator))) return false;
  }
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  // Made meanwhile by someone else is fine; a file of that name is not.
  return GetLastError() == ERROR_ALREADY_EXISTS && DirectoryExists(path);
}

bool CopyDirectoryTree(const std::wstring& source, const std::wstring& target,
                       const std::function<bool()>& keepGoing) {
  if (!CreateDirectoryTree(target)) return false;
  for (const WIN32_FIND_DATAW& entry : ListChildren(source)) {
    if (IsReparsePoint(entry.dwFileAttributes)) continue;
    if (keepGoing && !keepGoing()) return false;
    const std::wstring from = source + L"\\" + entry.cFileName;
    const std::wstring to = target + L"\\" + entry.cFileName;
    const bool copied = IsDirectoryEntry(entry) ? CopyDirectoryTree(from, to, keepGoing)
                                                : CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
    if (!copied) return false;
  }
  return true;
}

}  // namespace parlix
