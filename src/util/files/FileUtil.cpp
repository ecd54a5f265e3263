#include "util/files/FileUtil.h"

#include "util/Log.h"
#include "util/Owners.h"

#include <windows.h>

#include <io.h>

#include <cstdio>
#include <utility>

namespace parlix {
namespace {

constexpr size_t kReadChunkBytes = 4096;

// The C runtime's buffer goes to the system, and the system's to the disk,
// so that the file is whole on the disk before it replaces the old one: a
// power cut after the move then finds the new file, not an empty one.
bool FlushToDisk(FILE* file) {
  if (fflush(file) != 0) return false;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != FALSE;
}

// One fwrite, then flush to the disk and close; every step must succeed.
bool WriteAndClose(FilePtr file, const std::string& text) {
  const bool written = fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  const bool flushed = written && FlushToDisk(file.get());
  const bool closed = CloseWrittenFile(std::move(file));
  return written && flushed && closed;
}

}  // namespace

bool FileSizeBytes(const std::wstring& path, uint64_t& sizeBytes) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  sizeBytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  FilePtr file(_wfopen(path.c_str(), L"rb"));
  if (!file) return false;
  char chunk[kReadChunkBytes];
  size_t count;
  while ((count = fread(chunk, 1, sizeof(chunk), file.get())) > 0) bytes.append(chunk, count);
  return true;
}

WriteFileCode WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  FilePtr file(_wfopen(path.c_str(), L"wb"));
  if (!file) return kWriteNotCreated;
  bool written = true;
  if (!bytes.empty()) written = fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  const bool closed = CloseWrittenFile(std::move(file));
  return written && closed ? kWriteOk : kWriteFailed;
}

bool ReplaceFileAtomically(const std::wstring& path, const std::string& text, const char* what) {
  const std::wstring tempPath = path + L".tmp";
  FilePtr file(_wfopen(tempPath.c_str(), L"wb"));
  if (!file) {
    LogMessage("Failed to create %s\n", what);
    return false;
  }
  if (!WriteAndClose(std::move(file), text)) {
    LogMessage("Failed to write %s\n", what);
    DeleteFileW(tempPath.c_str());
    return false;
  }
  if (!MoveFileExW(tempPath.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    LogMessage("Failed to replace %s, error %lu\n", what, static_cast<unsigned long>(error));
    DeleteFileW(tempPath.c_str());
    return false;
  }
  return true;
}

std::wstring CopyAsideAsBad(const std::wstring& path) {
  const std::wstring badPath = path + L".bad";
  CopyFileW(path.c_str(), badPath.c_str(), FALSE);
  return badPath;
}

}  // namespace parlix
