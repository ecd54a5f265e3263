// Installs a voice archive (.tar.bz2 holding one top-level directory) into
// the data directory: the program's own tar reader (POSIX ustar, GNU long
// names, the path record of pax headers) over libbzip2's file interface
// unpacks it below the data directory's temporary folder, refusing every
// entry name that could leave that folder or is not a valid Windows name,
// and the voice directory then replaces an older copy of itself.
//
// Thread: the download worker (the cancel flag is raised by the UI thread).
// Only one installation may run at a time: the temporary and old folders
// have fixed names.
#pragma once

#include "download/HttpClient.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace parlix {

// dataDirectory + "\.install-tmp": everything is extracted below it; removed
// before and after each installation.
std::wstring InstallTmpDir(const std::wstring& dataDirectory);
// dataDirectory + "\.install-old": holds the replaced voice directory
// between the two moves of the final swap.
std::wstring InstallOldDir(const std::wstring& dataDirectory);

// Unpacks `archivePath` and moves its top directory to dataDirectory\<top>.
// Ok: `topDirectory` names the installed directory. Error: `error` (UTF-8)
// says why. Cancelled: `error` is "cancelled". On every failure the
// temporary folder is gone, `topDirectory` is empty and an older copy of the
// voice stays as it was. Progress reports (bytes written so far, 0). The
// archive file itself is never changed.
ResultCode InstallArchive(const std::wstring& archivePath, const std::wstring& dataDirectory,
                          std::wstring& topDirectory, ProgressCallback progress, void* userData,
                          CancelFlag cancel, std::string& error);

// Deletes a directory with everything in it; never enters reparse points
// (junctions, symbolic links), which are only unlinked. Paths shorter than 4
// characters (drive roots) and non-directories are left alone. Errors are
// ignored.
void RemoveDirectoryTree(const std::wstring& path);

// Creates a directory and its missing parents (backslash-separated); true
// when the directory exists afterwards.
bool CreateDirectoryTree(const std::wstring& path);

// A numeric tar header field: base-256 when the first byte has its top bit
// set, else octal digits up to a NUL (other bytes skipped).
uint64_t ParseTarNumber(const uint8_t* field, size_t length);

// A tar entry name (UTF-8) as a relative path below the temporary folder,
// components joined by backslashes; false when the name is unsafe: empty,
// absolute, with a ".." component, a component ending in a blank or a dot,
// a reserved device name, a control or reserved character, or nothing left
// after dropping empty and "." components.
bool MakeSafeRelativePath(const std::string& name, std::wstring& relative);

}  // namespace parlix
