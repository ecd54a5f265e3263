#include "download/ArchiveInstaller.h"

#include "download/SafeNames.h"
#include "download/TarReader.h"
#include "util/files/DirectoryTree.h"
#include "util/Owners.h"
#include "util/text/TextUtil.h"

#include <windows.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace parlix {
namespace {

constexpr char kUnsafePathText[] = "archive contains unsafe path: ";
constexpr char kTwoTopsText[] = "unexpected archive layout (more than one top directory)";
constexpr char kFileAtTopText[] = "unexpected archive layout (file outside the top directory)";
constexpr char kEmptyText[] = "empty archive";

// The leading backslash lets the name be appended straight to the data directory;
// IsWorkingFolderName skips it with + 1 to compare the bare name.
constexpr wchar_t kInstallTmpName[] = L"\\.install-tmp";
constexpr wchar_t kInstallOldName[] = L"\\.install-old";

// Without a backslash, find returns npos and the whole string comes back: "amy\model.bin" and
// "amy" both give "amy".
std::wstring FirstComponent(const std::wstring& relative) {
  return relative.substr(0, relative.find(L'\\'));
}

// The invariant locale keeps the answer independent of the user's language settings;
// ".Install-TMP" matches because Windows file names ignore case too.
bool SameNameIgnoringCase(const std::wstring& a, const wchar_t* b) {
  return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b, -1) == CSTR_EQUAL;
}

// The installer's own working folders cannot be voices: the next
// installation would delete them.
bool IsWorkingFolderName(const std::wstring& top) {
  return SameNameIgnoringCase(top, kInstallTmpName + 1) ||
         SameNameIgnoringCase(top, kInstallOldName + 1);
}

struct Extraction : InstallReport {
  TarReader tar;
  std::wstring tmpDir;
  std::wstring requiredTop;  // empty: any
  std::wstring topName;
  std::vector<uint8_t> chunk = std::vector<uint8_t>(ReadBufferSize);
  uint64_t bytesWritten = 0;
};

// Every entry must share one top directory, compared exactly (two names
// differing only in case are two directories in the archive but one on
// Windows), and files belong inside it.
ResultCode CheckTopDirectory(Extraction& x, const std::wstring& relative, bool isFile,
                             const std::string& name) {
  const std::wstring top = FirstComponent(relative);
  if (IsWorkingFolderName(top)) return x.Fail(kUnsafePathText + name);
  if (!x.requiredTop.empty() && top != x.requiredTop) {
    return x.Fail("unexpected archive layout (" + WideToUtf8(top) + " instead of " +
                  WideToUtf8(x.requiredTop) + ")");
  }
  if (x.topName.empty()) {
    x.topName = top;
  } else if (x.topName != top) {
    return x.Fail(kTwoTopsText);
  }
  if (isFile && top.size() == relative.size()) return x.Fail(kFileAtTopText);
  return ResultCode::Ok;
}

// Copies the current entry's data into the file, reporting progress after
// every part. A failed write ends the copy; a cancel after it still counts
// as a cancel.
ResultCode CopyEntryData(Extraction& x, FILE* file, const std::wstring& target) {
  bool writeFailed = false;
  while (x.tar.DataLeft() && !writeFailed) {
    size_t count = 0;
    if (!x.tar.ReadData(x.chunk.data(), x.chunk.size(), count, *x.error)) {
      return ResultCode::Error;
    }
    // A read that delivers nothing counts as zero written, which equals count and is no failure.
    const size_t written = count > 0 ? fwrite(x.chunk.data(), 1, count, file) : 0;
    if (written != count) {
      *x.error = "failed to write " + WideToUtf8(target);
      writeFailed = true;
    }
    x.bytesWritten += written;
    if (x.progress != nullptr) x.progress(x.userData, x.bytesWritten, 0);
    if (IsCancelRequested(x.cancel)) return x.Cancel();
  }
  return writeFailed ? ResultCode::Error : ResultCode::Ok;
}

ResultCode ExtractFile(Extraction& x, const std::wstring& relative) {
  const std::wstring target = x.tmpDir + L"\\" + relative;
  // Always found, because the line above joins the two parts with a backslash.
  const size_t separator = target.rfind(L'\\');
  // The parent is created here because an archive may list a file without, or before, an entry for
  // its directory.
  if (!CreateDirectoryTree(target.substr(0, separator))) {
    return x.Fail("cannot create directory for " + WideToUtf8(relative));
  }
  FilePtr file(_wfopen(target.c_str(), L"wb"));
  if (!file) return x.Fail("cannot create file " + WideToUtf8(target));
  const ResultCode copied = CopyEntryData(x, file.get(), target);
  if (copied != ResultCode::Ok) return copied;
  // Buffered bytes may reach the disk only on closing, so a full disk can show up here after every
  // fwrite succeeded.
  if (!CloseWrittenFile(std::move(file))) return x.Fail("failed to write " + WideToUtf8(target));
  return ResultCode::Ok;
}

// Links, devices and the like are not extracted; the reader skips their data.
ResultCode ExtractEntry(Extraction& x, const TarEntry& entry) {
  if (entry.type == TarEntryType::Other) return ResultCode::Ok;
  std::wstring relative;
  // This comes first so that the later checks and path joins work on the converted relative path,
  // not on the raw entry name.
  if (!MakeSafeRelativePath(entry.name, relative)) return x.Fail(kUnsafePathText + entry.name);
  const bool isDirectory = entry.type == TarEntryType::Directory;
  const ResultCode top = CheckTopDirectory(x, relative, !isDirectory, entry.name);
  if (top != ResultCode::Ok) return top;
  if (!isDirectory) return ExtractFile(x, relative);
  if (!CreateDirectoryTree(x.tmpDir + L"\\" + relative)) {
    return x.Fail("cannot create directory " + WideToUtf8(relative));
  }
  return ResultCode::Ok;
}

ResultCode ExtractEntries(Extraction& x) {
  for (;;) {
    // Asked before each entry as well as inside CopyEntryData, so directories and skipped entries
    // can be interrupted too.
    if (IsCancelRequested(x.cancel)) return x.Cancel();
    TarEntry entry;
    switch (x.tar.Next(entry, *x.error)) {
      case TarStep::Failed:
        return ResultCode::Error;
      case TarStep::End:
        // Ok therefore guarantees a top name. SwapIntoPlace relies on it: with an empty one, its
        // target would be the data directory itself. An archive holding only skipped entries also
        // counts as empty.
        return x.topName.empty() ? x.Fail(kEmptyText) : ResultCode::Ok;
      case TarStep::Entry:
        break;
    }
    const ResultCode result = ExtractEntry(x, entry);
    if (result != ResultCode::Ok) return result;
  }
}

ResultCode Extract(Extraction& x, const std::wstring& archivePath) {
  if (!x.tar.Open(archivePath)) {
    return x.Fail("cannot open archive " + WideToUtf8(archivePath));
  }
  if (!CreateDirectoryTree(x.tmpDir)) {
    return x.Fail("cannot create directory " + WideToUtf8(x.tmpDir));
  }
  const ResultCode result = ExtractEntries(x);
  x.tar.Close();
  return result;
}

}  // namespace

// Lies inside the data directory so that the final move normally stays on one volume; MoveFileW
// cannot move a directory to another one.
std::wstring InstallTmpDir(const std::wstring& dataDirectory) {
  return dataDirectory + kInstallTmpName;
}

std::wstring InstallOldDir(const std::wstring& dataDirectory) {
  return dataDirectory + kInstallOldName;
}

// Moves the extracted directory to dataDirectory\<top>. An existing voice
// directory is moved aside first and restored when the second move fails.
// Only directories are ever replaced: a file of the data directory (the
// speech library, say) is never moved or deleted by an archive.
ResultCode SwapIntoPlace(const std::wstring& dataDirectory, const std::wstring& tmpDir,
                         const std::wstring& top, std::string& error) {
  const std::wstring target = dataDirectory + L"\\" + top;
  const std::wstring oldDir = InstallOldDir(dataDirectory);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
  if (replacing) {
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      error = "cannot replace existing " + WideToUtf8(target) + " (not a directory)";
      return ResultCode::Error;
    }
    // MoveFileW fails when the destination exists, so a leftover folder would block every
    // replacement.
    RemoveDirectoryTree(oldDir);
    if (!MoveFileW(target.c_str(), oldDir.c_str())) {
      error = "cannot replace existing " + WideToUtf8(target) + " (files in use?)";
      return ResultCode::Error;
    }
  }
  const std::wstring extracted = tmpDir + L"\\" + top;
  if (!MoveFileW(extracted.c_str(), target.c_str())) {
    error = "cannot move extracted files to " + WideToUtf8(target);
    if (replacing) MoveFileW(oldDir.c_str(), target.c_str());
    return ResultCode::Error;
  }
  // The old voice goes only once the new one is in place; until then it is the copy to restore
  // from.
  if (replacing) RemoveDirectoryTree(oldDir);
  return ResultCode::Ok;
}

ResultCode InstallArchive(const std::wstring& archivePath, const std::wstring& dataDirectory,
                          std::wstring& topDirectory, ProgressCallback progress, void* userData,
                          CancelFlag cancel, std::string& error,
                          const std::wstring& requiredTop) {
  const std::wstring tmpDir = InstallTmpDir(dataDirectory);
  RemoveDirectoryTree(tmpDir);  // a leftover of an interrupted run
  topDirectory.clear();
  ResultCode result;
  try {
    Extraction x;
    x.tmpDir = tmpDir;
    x.progress = progress;
    x.userData = userData;
    x.cancel = cancel;
    x.error = &error;
    x.requiredTop = requiredTop;
    result = Extract(x, archivePath);
    if (result == ResultCode::Ok) result = SwapIntoPlace(dataDirectory, tmpDir, x.topName, error);
    if (result == ResultCode::Ok) topDirectory = x.topName;
  } catch (...) {
    RemoveDirectoryTree(tmpDir);
    throw;
  }
  RemoveDirectoryTree(tmpDir);
  return result;
}

}  // namespace parlix
