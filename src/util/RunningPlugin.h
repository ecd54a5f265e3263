// The running plug-in: whether it is started, and the paths that start
// resolved. Start writes them on the host's UI thread and everything else
// reads them there; the started flag may be read on any thread (the host's
// event entry checks it).
#pragma once

#include <string>

namespace parlix {

struct PluginPaths {
  // The DLL's file name without directory and extension ("Parlix"); every
  // file the plug-in writes into the profile directory begins with it.
  std::wstring moduleBaseName;
  // Beside the DLL, named after it: the installed voices and the library.
  std::wstring dataDirectory;
  // The host's profile directory (no trailing separator); empty when unknown.
  std::wstring profileDirectory;
  std::wstring configPath;
  std::wstring silenceFile;
};

// Empty until the paths are first resolved. UI thread.
const PluginPaths& CurrentPaths();
void SetCurrentPaths(PluginPaths paths);

// Any thread.
bool IsPluginStarted();
void SetPluginStarted(bool started);

}  // namespace parlix
