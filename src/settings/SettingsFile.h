// The JSON settings file: lenient reading, ".bad" copy of an unusable file,
// atomic save through a ".tmp" file. UI thread only.
#pragma once

#include "settings/Settings.h"

#include <cstdint>
#include <string>

namespace parlix {

enum SettingsFileCode : int32_t {
  kSettingsRead = 0,
  kSettingsNotOpened = 1,
  kSettingsNotJson = 2,
  kSettingsUnexpectedStructure = 3,
};

// Resets `settings` to the defaults and reads the file over them.
SettingsFileCode LoadSettingsFile(Settings& settings, const std::wstring& path);

// The settings in the file at `configPath`, whatever the outcome: defaults
// for a missing file, defaults and a ".bad" copy for an unusable one.
Settings LoadSettings(const std::wstring& configPath);

// True when saved; false on failure (already logged). The old file is either
// left as it was or replaced by the complete new one.
bool SaveSettings(const Settings& settings, const std::wstring& path);

}  // namespace parlix
