#include "util/FileUtil.h"

#include "util/Owners.h"

#include <cstdio>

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

int32_t WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return kWriteNotCreated;
  bool written = true;
  if (!bytes.empty()) written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = fclose(file) == 0;
  return written && closed ? kWriteOk : kWriteFailed;
}

}  // namespace parlix
