// Installs a voice archive (.tar.bz2 holding one top-level directory) into
// the data directory: the entries the tar reader (download/TarReader.h)
// delivers are unpacked below the data directory's temporary folder, every
// entry name that could leave that folder or is not a valid Windows name
// refused (download/SafeNames.h), and the voice directory then replaces an
// older copy of itself.
//
// Thread: the download worker (the cancel flag is raised by the UI thread).
// Only one installation may run at a time: the temporary and old folders
// have fixed names.
#pragma once

#include "download/HttpClient.h"

#include <string>

namespace parlix {

// How one installation reports back: progress, the cancel flag, the error
// text (UTF-8) that a failure sets.
struct InstallReport {
  ProgressCallback progress = nullptr;
  void* userData = nullptr;
  CancelFlag cancel = nullptr;
  std::string* error = nullptr;

  ResultCode Fail(const std::string& text) const {
    *error = text;
    return ResultCode::Error;
  }
  ResultCode Cancel() const {
    *error = kCancelledText;
    return ResultCode::Cancelled;
  }
};

// dataDirectory + "\.install-tmp": everything is extracted below it; removed
// before and after each installation.
std::wstring InstallTmpDir(const std::wstring& dataDirectory);
// dataDirectory + "\.install-old": holds the replaced voice directory
// between the two moves of the final swap.
std::wstring InstallOldDir(const std::wstring& dataDirectory);

// Moves tmpDir\<top> to dataDirectory\<top>. An existing voice directory
// is moved aside first and restored when the second move fails; a file of
// that name is never replaced.
ResultCode SwapIntoPlace(const std::wstring& dataDirectory, const std::wstring& tmpDir,
                         const std::wstring& top, std::string& error);

// Unpacks `archivePath` and moves its top directory to dataDirectory\<top>.
// Ok: `topDirectory` names the installed directory. Error: `error` (UTF-8)
// says why. Cancelled: `error` is "cancelled". On every failure the
// temporary folder is gone, `topDirectory` is empty and an older copy of the
// voice stays as it was. Progress reports (bytes written so far, 0). The
// archive file itself is never changed. A `requiredTop` that is not empty is
// the only top directory accepted (any other is an error, found before
// anything is moved into place).
ResultCode InstallArchive(const std::wstring& archivePath, const std::wstring& dataDirectory,
                          std::wstring& topDirectory, ProgressCallback progress, void* userData,
                          CancelFlag cancel, std::string& error,
                          const std::wstring& requiredTop = std::wstring());

}  // namespace parlix
