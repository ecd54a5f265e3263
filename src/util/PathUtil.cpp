/*
 * Finds the plug-in module's own path and derives its directory and base name from it; the other
 * helpers cut, join and test paths. The string helpers never touch the disk, while the existence
 * tests and the short name ask the system. Failures come back as an empty string, null or false.
 */
#include "util/PathUtil.h"

#include <vector>

namespace parlix {

bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

size_t FindLastSeparator(const std::wstring& path) { return path.find_last_of(L"\\/"); }

std::wstring WithoutTrailingSeparators(std::wstring path) {
  while (!path.empty() && IsPathSeparator(path.back())) path.pop_back();
  return path;
}

std::wstring LastPathComponent(const std::wstring& path) {
  const size_t separator = FindLastSeparator(path);
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

HMODULE GetOwnModule() {
  HMODULE module = nullptr;
  // An address inside this module finds the plug-in itself rather than the host's program. The
  // reference count is unchanged, so callers must not free the handle.
  const DWORD flags =
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (!GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(&GetOwnModule), &module)) {
    return nullptr;
  }
  return module;
}

std::wstring GetModulePath() {
  HMODULE module = GetOwnModule();
  std::vector<wchar_t> buffer(260);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetModuleFileNameW(module, buffer.data(), size);
    if (length == 0) return std::wstring();
    // A cut name reports the full buffer size, so only a smaller length is complete: 260 of 260
    // leads to a retry with 520.
    if (length < size) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2);  // the name was cut: try again larger
  }
}

std::wstring GetModuleDirectory() {
  const std::wstring path = GetModulePath();
  const size_t separator = FindLastSeparator(path);
  if (separator == std::wstring::npos) return std::wstring();
  return path.substr(0, separator);
}

std::wstring GetModuleBaseName() {
  std::wstring name = GetModulePath();
  const size_t separator = FindLastSeparator(name);
  // The directory goes first, so that a dot in a folder name is not taken for the extension's.
  if (separator != std::wstring::npos) name = name.substr(separator + 1);
  const size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  return name;
}

std::wstring ReplaceExtension(const std::wstring& path, const std::wstring& extension) {
  const size_t dot = path.rfind(L'.');
  const size_t separator = FindLastSeparator(path);
  // A dot before the last separator belongs to a folder: with ".txt", "C:\v1.2\a" becomes
  // "C:\v1.2\a.txt", but "C:\a.bin" becomes "C:\a.txt".
  if (dot == std::wstring::npos || (separator != std::wstring::npos && separator > dot)) {
    return path + extension;
  }
  return path.substr(0, dot) + extension;
}

bool IsAbsolutePath(const std::wstring& path) {
  if (path.empty()) return false;
  // A drive letter without a separator ("C:a") counts too, so ResolvePath does not put a base
  // before it.
  if (path.size() >= 2 && path[1] == L':') return true;
  return IsPathSeparator(path[0]);
}

std::wstring ResolvePath(const std::wstring& base, const std::wstring& path) {
  if (path.empty() || IsAbsolutePath(path) || base.empty()) return path;
  if (IsPathSeparator(base.back())) return base + path;
  return base + L"\\" + path;
}

std::wstring ShortPathName(const std::wstring& path) {
  const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) return std::wstring();
  std::vector<wchar_t> buffer(size);
  const DWORD length = GetShortPathNameW(path.c_str(), buffer.data(), size);
  // The size includes the terminator and the length does not, so a length that reaches the size
  // means the name no longer fitted.
  if (length == 0 || length >= size) return std::wstring();
  return std::wstring(buffer.data(), length);
}

static DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

bool FileExists(const std::wstring& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::wstring& path) {
  const DWORD attributes = Attributes(path);
  // The invalid value has all bits set, so without the first test a missing path would pass as a
  // directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace parlix
