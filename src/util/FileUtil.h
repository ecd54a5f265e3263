// Whole-file reading and writing with the C runtime's wide-path calls.
// Any thread; no state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace parlix {

// Appends the whole file to `bytes` (read in 4096-byte chunks); false when the
// file cannot be opened.
bool ReadWholeFile(const std::wstring& path, std::string& bytes);

enum WriteFileCode : int32_t { kWriteOk = 0, kWriteNotCreated = 1, kWriteFailed = 2 };

// Creates or truncates `path` and writes `bytes` with one fwrite. A partly
// written file stays on disk.
WriteFileCode WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);

}  // namespace parlix
