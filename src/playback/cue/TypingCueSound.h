// The sound the caller hears while the user types: a second or so of soft,
// uneven keyboard clicks, made by the plug-in itself. No state; any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace parlix {

constexpr int32_t kTypingCueSampleRate = 16000;
constexpr uint32_t kTypingCueMs = 1200;
// The loudest sample: about -24 dBFS, well below a voice, so that the cue
// sounds like a keyboard in the background rather than a signal.
constexpr int16_t kTypingCuePeak = 2048;

// The cue's samples (16-bit mono at kTypingCueSampleRate), the same on every
// call.
std::vector<int16_t> TypingCueSamples();

}  // namespace parlix
