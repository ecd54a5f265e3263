// WAV images (canonical 44-byte RIFF/WAVE header, PCM mono 16-bit); they are
// stored with WriteFileBytes. Any thread.
#pragma once

#include "util/files/FileUtil.h"

#include <cstdint>
#include <string>
#include <vector>

namespace parlix {

// Replaces `image` with the WAV image of `samples`.
void BuildWav(const std::vector<int16_t>& samples, int32_t sampleRate,
              std::vector<uint8_t>& image);

}  // namespace parlix
