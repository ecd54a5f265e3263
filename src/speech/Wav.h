// WAV images (canonical 44-byte RIFF/WAVE header, PCM mono 16-bit) and the
// small file writer that stores them. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace parlix {

// Replaces `image` with the WAV image of `samples`.
void BuildWav(const std::vector<int16_t>& samples, int32_t sampleRate,
              std::vector<uint8_t>& image);

enum WriteFileCode : int32_t { kWriteOk = 0, kWriteNotCreated = 1, kWriteFailed = 2 };

// Creates or truncates `path` and writes `image`; see WriteFileCode.
int32_t WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& image);

}  // namespace parlix
