#include "voices/InstalledVoices.h"

#include "util/files/FindFiles.h"
#include "voices/ModelDirectory.h"

#include <windows.h>

#include <algorithm>

namespace parlix {
namespace {

// Immediate subdirectories; hidden and system ones count like any other.
std::vector<std::wstring> ListSubdirectories(const std::wstring& directory) {
  std::vector<std::wstring> names;
  ForEachFindEntry(directory + L"\\*", [&](const WIN32_FIND_DATAW& entry) {
    const std::wstring name = entry.cFileName;
    if (IsDirectoryEntry(entry) && name != L"." && name != L"..") names.push_back(name);
    return true;
  });
  return names;
}

}  // namespace

std::vector<VoiceConfig> ScanInstalledVoices(const std::wstring& dataDirectory) {
  std::vector<std::wstring> names = ListSubdirectories(dataDirectory);
  // Plain code unit order, so the list does not depend on the user's locale.
  std::sort(names.begin(), names.end());
  std::vector<VoiceConfig> voices;
  for (const std::wstring& name : names) {
    VoiceConfig voice;
    if (DetectVoiceInDirectory(dataDirectory, dataDirectory + L"\\" + name, voice)) {
      voices.push_back(voice);
    }
  }
  return voices;
}

}  // namespace parlix
