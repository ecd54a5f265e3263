// Creating and deleting whole directory trees. Any thread; no state.
#pragma once

#include <functional>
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

// Copies the directory `source` with everything in it to `target` (created;
// files of the same names overwritten). Reparse points are not followed.
// `keepGoing` is asked before each file; false stops the copy. False when
// anything could not be copied or the copy was stopped; what was copied
// stays.
bool CopyDirectoryTree(const std::wstring& source, const std::wstring& target,
                       const std::function<bool()>& keepGoing);

}  // namespace parlix
