// Finding voices installed as subdirectories of the data directory.
// Any thread; no state.
#pragma once

#include "settings/Settings.h"

#include <string>
#include <vector>

namespace parlix {

// One voice per immediate subdirectory that holds a model, in ascending
// UTF-16 order of the directory names. Logs nothing.
std::vector<VoiceConfig> ScanInstalledVoices(const std::wstring& dataDirectory);

}  // namespace parlix
