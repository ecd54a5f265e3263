// What the settings dialog does to plain records, kept apart from its
// windows so that each rule can be checked on its own: reading numbers and
// speeds typed into fields, removing a voice, voices from model directories
// and downloads, where a file browser starts, and which parts of the running
// plug-in a new set of settings affects. No state; any thread.
#pragma once

#include "settings/Settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace parlix {

constexpr wchar_t kNewVoiceName[] = L"New voice";

// A whole number typed into a field: blanks trimmed, `emptyValue` when
// nothing is left, else an optional sign and the leading digits (0 when
// there are none). Digits beyond the int32 range stop at its limits, so a
// long number never wraps round into an accepted value.
int32_t ReadNumberText(const std::wstring& text, int32_t emptyValue);

// A speed typed into a field, where a decimal comma works like a point:
// the leading number (0 when there is none). True, with `speed` set, only
// when it lies within kMinSpeed to kMaxSpeed (settings/Settings.h).
bool ReadSpeedText(const std::wstring& text, double& speed);

// Removes voice `selected` from the list. The current voice stays the same
// voice when one before it goes; removing the current voice makes the next
// one current, or the previous one when it was the last. `selected` moves to
// the previous row when the last row went (-1 for an empty list). False, and
// nothing changed, when `selected` names no voice.
bool RemoveVoice(Settings& settings, int32_t& selected);

// The voice of a model directory for the "Fill from model directory"
// command: detected, with the name the user typed unless that is empty or
// the placeholder of a new voice, and the speaker id typed. False when the
// directory holds no model.
bool VoiceFromModelDirectory(const std::wstring& dataDirectory, const std::wstring& directory,
                             const std::wstring& typedName, const std::wstring& typedSpeakerId,
                             VoiceConfig& voice);

// The voice directories a download installed, in order: each becomes a
// voice appended to the list and to `added`, unless a voice with the same
// Model is configured already, which is then selected instead. Directories
// without a model are skipped.
void TakeDownloadedVoices(Settings& settings, std::vector<VoiceConfig>& added, int32_t& selected,
                          const std::wstring& dataDirectory,
                          const std::vector<std::wstring>& directories);

// The fields the settings dialog shows, from `edited` into `settings`: the
// general options, the voices and the current voice. The rest (window
// placement, quick texts, sidetone, ...) stays as it is in `settings`.
void TakeDialogFields(Settings& settings, const Settings& edited);

// After Cancel: the voices that downloads added are kept, each unless a
// voice with the same Model is there. True when there was any to keep.
bool KeepDownloadedVoices(Settings& settings, const std::vector<VoiceConfig>& added);

// The directory a file browser opens in for a field's text: the directory
// of the path it names (relative paths inside the data directory), or the
// data directory when the field is empty or that directory does not exist.
std::wstring BrowseStartDirectory(const std::wstring& dataDirectory, const std::wstring& fieldText);

// What accepting `edited` over `current` means for the running plug-in.
struct SettingsChanges {
  bool engineReload = false;  // loaded models must go: library, threads or a model changed
  bool voiceReload = false;   // the current voice must be loaded again
  bool silenceChanged = false;
  bool embedChanged = false;
};
SettingsChanges CompareSettings(const Settings& current, const Settings& edited);

}  // namespace parlix
