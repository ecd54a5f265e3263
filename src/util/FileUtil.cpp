/*
 * Reads and writes files as raw bytes in binary mode, with an owner that closes the file on early
 * exits.
 */
#include "util/FileUtil.h"

#include "util/Owners.h"

#include <cstdio>
#include <utility>

namespace parlix {
namespace {

constexpr size_t kReadChunkBytes = 4096;

}  // namespace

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
  // An empty vector may have a null data pointer, so fwrite is skipped and an empty file results.
  if (!bytes.empty()) written = fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // Closed even after a short write; buffered bytes may fail only here.
  const bool closed = CloseWrittenFile(std::move(file));
  return written && closed ? kWriteOk : kWriteFailed;
}

}  // namespace parlix
