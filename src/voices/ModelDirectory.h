// Turning an extracted model directory into a voice. Any thread; no state.
#pragma once

#include "settings/Settings.h"

#include <string>

namespace parlix {

// Fills `voice` from the model directory; false (voice untouched) when the
// directory cannot be listed or holds no .onnx file.
bool DetectVoiceInDirectory(const std::wstring& dataDirectory, const std::wstring& directory,
                            VoiceConfig& voice);

// `path` relative to `dataDirectory` when it lies inside it, else unchanged.
std::wstring MakeDataRelative(const std::wstring& dataDirectory, const std::wstring& path);

// First non-directory entry matching directory\name; `found` gets its name as
// the listing spells it.
bool FindFileByName(const std::wstring& directory, const std::wstring& name, std::wstring& found);

// True when the voice's model file exists (relative paths resolved against
// the data directory).
bool ModelFileExists(const std::wstring& dataDirectory, const VoiceConfig& voice);
// A voice's name for lists ("(unnamed)" when empty), with " (missing)" when
// its model file is not there.
std::wstring VoiceDisplayName(const VoiceConfig& voice, const std::wstring& dataDirectory);

}  // namespace parlix
