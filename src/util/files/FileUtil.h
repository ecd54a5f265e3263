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

// The size of the file at `path`; false when it cannot be read (missing,
// no access).
bool FileSizeBytes(const std::wstring& path, uint64_t& sizeBytes);

enum WriteFileCode : int32_t { kWriteOk = 0, kWriteNotCreated = 1, kWriteFailed = 2 };

// Creates or truncates `path` and writes `bytes` with one fwrite. A partly
// written file stays on disk.
WriteFileCode WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);

// Writes `text` beside `path` (path + ".tmp"), flushes it to the disk
// (FlushFileBuffers) and moves it over `path` in one step, so neither a
// failure nor a power cut leaves a truncated file behind: the old file is
// either left as it was or replaced by the complete new one. True when
// written; a failure is logged with `what` naming the file ("settings file")
// and the ".tmp" file is deleted.
bool ReplaceFileAtomically(const std::wstring& path, const std::string& text, const char* what);

// Copies an unusable file to path + ".bad" (overwriting an older copy) for
// the user to inspect, and gives that path. The copy's outcome is not checked.
std::wstring CopyAsideAsBad(const std::wstring& path);

}  // namespace parlix
