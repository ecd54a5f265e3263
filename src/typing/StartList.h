// The start list of the running plug-in: the general English word list in
// the data directory, read at its first use and kept until stop. It serves
// completion and prediction while the current voice speaks English, after
// the person's own words. UI thread only.
#pragma once

#include "settings/Settings.h"
#include "words/StartWords.h"

namespace parlix {

// Whether `voice` speaks English: its language code, the model's family
// (Kitten voices are English only), the model file's or its directory's
// name ("en_US-lessac-medium.onnx", "kokoro-en-v0_19/model.onnx") or the
// voice's name says so.
bool IsEnglishVoice(const VoiceConfig& voice);

// The list for the current voice of `settings`, or null: not English, or
// the file is missing or unusable (logged once).
const StartWords* StartListFor(const Settings& settings);

// Forgets what was read (stop, and tests that change the data directory).
void ResetStartList();

}  // namespace parlix
