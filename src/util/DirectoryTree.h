// Creating and deleting whole directory trees. Any thread; no state.
#pragma once

#include <string>

namespace parlix {

// Deletes a directory with everything in it; never enters reparse points
// (junctions, symbolic links), which are only unlinked. Paths shorter than 4
// characters (drive roots) and non-directories are left alone. Errors are
// ignored.
void RemoveDirectoryTree(const std::wstring& path);

// Creates a directory and its missing parents (backslash-separated); true
// when the directory exists afterwards.
bool CreateDirectoryTree(const std::wstring& path);

}  // namespace parlix
