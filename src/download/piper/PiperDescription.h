// Reading a Piper voice's description (NAME.onnx.json): the phoneme map that
// becomes the library's tokens.txt, the sample rate, the speakers and the
// espeak-ng voice with its language.
// Any thread; no state.
#pragma once

#include "download/piper/PiperVoiceFiles.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace parlix {

// What the library needs, taken from a Piper voice description.
struct PiperDescription {
  std::vector<std::pair<std::string, int32_t>> tokens;  // symbol (UTF-8), id; by symbol
  int32_t sampleRate = 0;
  int32_t speakers = 1;
  std::string espeakVoice;  // e.g. "en-us"
  std::string language;     // the language's English name, e.g. "English"
};

// Reads a description's JSON text. False with `error` (naming `fileName`)
// when it has no usable phoneme map (missing, a symbol of more than one
// character or given twice, an id that is not a number, no "_", "^" or "$")
// or lacks the sample rate or the espeak-ng voice.
bool ParsePiperDescription(const std::string& json, const std::string& fileName,
                           PiperDescription& description, std::string& error);

// Reads and parses the voice's description file; refuses one far too large.
bool ReadPiperDescription(const PiperVoiceFiles& files, PiperDescription& description,
                          std::string& error);

// tokens.txt for the library: "SYMBOL ID" per line, the space as " ID".
std::string PiperTokensText(const PiperDescription& description);

}  // namespace parlix
