// Path helpers: the plug-in module's own location and plain string operations
// on paths. Backslash and forward slash both count as separators; nothing is
// normalised. Any thread; no state.
#pragma once

#include <windows.h>

#include <string>

namespace parlix {

HMODULE GetOwnModule();
std::wstring GetModulePath();
std::wstring GetModuleDirectory();
std::wstring GetModuleBaseName();

std::wstring ReplaceExtension(const std::wstring& path, const std::wstring& extension);
bool IsAbsolutePath(const std::wstring& path);
std::wstring ResolvePath(const std::wstring& base, const std::wstring& path);
bool FileExists(const std::wstring& path);
bool DirectoryExists(const std::wstring& path);

// The short (8.3) form of an existing path; empty when the system cannot
// give one (the path does not exist, or the call fails).
std::wstring ShortPathName(const std::wstring& path);

bool IsPathSeparator(wchar_t c);
// Position of the last backslash or forward slash, or npos.
size_t FindLastSeparator(const std::wstring& path);
// The path without any trailing backslashes or forward slashes.
std::wstring WithoutTrailingSeparators(std::wstring path);
// What follows the last separator (the whole path when it has none).
std::wstring LastPathComponent(const std::wstring& path);

}  // namespace parlix
