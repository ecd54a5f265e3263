// A part's speech as a WAV file in the host's profile directory: the samples
// padded with silence, under one of two alternating names, so a file is never
// rewritten while the host may still play it. Owns the name counter (it lives
// as long as the DLL). Message window thread only.
#pragma once

#include "playback/parts/SpokenText.h"

#include <cstdint>
#include <string>
#include <vector>

namespace parlix {

// The part's samples between `leadMs` and `tailMs` of silence as a WAV image;
// returns its duration in milliseconds.
uint32_t BuildPaddedWav(const SpeechPart& part, uint32_t leadMs, uint32_t tailMs,
                        std::vector<uint8_t>& image);

// Writes the part with the lead of a call file under the next name; false
// (with the error) when there is no profile directory or writing fails.
bool WritePartFile(const SpeechPart& part, bool lastPart, std::wstring& name,
                   uint32_t& durationMs, std::string& error);

}  // namespace parlix
