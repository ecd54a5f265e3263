// Small voice records for tests of code that edits voice lists.
#pragma once

#include <string>
#include <vector>

#include "settings/Settings.h"

namespace testing_support {

// A voice with a name and a model path, everything else at its default.
inline parlix::VoiceConfig NamedVoice(const std::string& name, const std::string& model) {
  parlix::VoiceConfig voice;
  voice.Name = name;
  voice.Model = model;
  return voice;
}

inline std::vector<std::string> VoiceNames(const std::vector<parlix::VoiceConfig>& voices) {
  std::vector<std::string> names;
  for (const parlix::VoiceConfig& voice : voices) names.push_back(voice.Name);
  return names;
}

}  // namespace testing_support
