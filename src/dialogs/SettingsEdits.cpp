/*
 * Holds the parts of editing settings that need no window: reading numbers from text, changing the
 * list of voices while its indexes stay valid, and copying or comparing settings. The functions
 * work on what the caller passes in and keep no state between calls. Voices are matched by their
 * Model string when downloads are merged, so that the same model isn't added twice.
 */
#include "dialogs/SettingsEdits.h"

#include "util/PathUtil.h"
#include "util/text/TextUtil.h"
#include "voices/ModelDirectory.h"

#include <algorithm>
#include <cwchar>
#include <limits>

namespace parlix {
namespace {

// The limits are 64-bit so that ReadNumberText can go one past them before it clamps.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Index of the last voice whose Model is `model` byte for byte, or -1.
int32_t LastVoiceWithModel(const std::vector<VoiceConfig>& voices, const std::string& model) {
  for (size_t i = voices.size(); i-- > 0;) {
    if (voices[i].Model == model) return static_cast<int32_t>(i);
  }
  return -1;
}

// The sizes are compared first, because std::equal reads as many elements of `b` as `a` has. The
// order of the voices counts too.
bool SameEngineVoices(const std::vector<VoiceConfig>& a, const std::vector<VoiceConfig>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), &VoiceMatchesForEngine);
}

}  // namespace

// Reads an optional sign and the digits after it, and ignores the rest: "12abc" gives 12, "abc"
// and "-" give 0.
int32_t ReadNumberText(const std::wstring& text, int32_t emptyValue) {
  const std::wstring trimmed = TrimBlanks(text);
  if (trimmed.empty()) return emptyValue;
  size_t i = 0;
  const bool negative = trimmed[0] == L'-';
  if (trimmed[0] == L'-' || trimmed[0] == L'+') ++i;
  int64_t value = 0;
  for (; i < trimmed.size() && IsDigit(trimmed[i]); ++i) {
    // Capping at each step keeps long input from overflowing. The cap is 2147483648, one above the
    // maximum, so that "-2147483648" still comes out exactly; without a minus sign the final clamp
    // gives 2147483647.
    value = std::min(value * 10 + (trimmed[i] - L'0'), kInt32Max + 1);
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::max(kInt32Min, std::min(value, kInt32Max)));
}

bool ReadSpeedText(const std::wstring& text, double& speed) {
  std::wstring number = TrimBlanks(text);
  // Accepts a decimal comma: "1,5" reads as 1.5. Text without a number gives 0, and the range
  // check decides on it.
  std::replace(number.begin(), number.end(), L',', L'.');
  const double value = std::wcstod(number.c_str(), nullptr);
  if (!(value >= kMinSpeed && value <= kMaxSpeed)) return false;  // NaN included
  speed = value;
  return true;
}

bool RemoveVoice(Settings& settings, int32_t& selected) {
  std::vector<VoiceConfig>& voices = settings.Voices;
  if (selected < 0 || static_cast<size_t>(selected) >= voices.size()) return false;
  voices.erase(voices.begin() + selected);
  const int32_t count = static_cast<int32_t>(voices.size());
  int32_t& current = settings.CurrentVoice;
  // With three voices, selected 1 and current 2, removal leaves two and current becomes 1, the
  // same voice as before. Removing the current voice keeps the index for its successor, or steps
  // back if it was last; max holds it at 0 for an empty list.
  if (current > selected || current >= count) current = std::max(current - 1, 0);
  // The selection passes to the next voice, or to the new last one; an empty list gives -1.
  if (selected >= count) selected = count - 1;
  return true;
}

bool VoiceFromModelDirectory(const std::wstring& dataDirectory, const std::wstring& directory,
                             const std::wstring& typedName, const std::wstring& typedSpeakerId,
                             VoiceConfig& voice) {
  // Detected into a local, so that `voice` is untouched on failure.
  VoiceConfig detected;
  if (!DetectVoiceInDirectory(dataDirectory, directory, detected)) return false;
  const std::wstring name = TrimBlanks(typedName);
  // The placeholder name of a new voice counts as not typed, and the detected name stays.
  if (!name.empty() && name != kNewVoiceName) detected.Name = WideToUtf8(name);
  detected.SpeakerId = ReadNumberText(typedSpeakerId, 0);
  voice = std::move(detected);
  return true;
}

void TakeDownloadedVoices(Settings& settings, std::vector<VoiceConfig>& added, int32_t& selected,
                          const std::wstring& dataDirectory,
                          const std::vector<std::wstring>& directories) {
  for (const std::wstring& directory : directories) {
    VoiceConfig voice;
    if (!DetectVoiceInDirectory(dataDirectory, directory, voice)) continue;
    // The search includes voices added earlier in this loop, so a repeated model selects the first
    // addition. The last directory with a detected voice decides the final selection.
    const int32_t existing = LastVoiceWithModel(settings.Voices, voice.Model);
    if (existing >= 0) {
      selected = existing;
      continue;
    }
    // Copied here before the next line moves the voice away.
    added.push_back(voice);
    settings.Voices.push_back(std::move(voice));
    selected = static_cast<int32_t>(settings.Voices.size()) - 1;
  }
}

// Copies field by field, so that settings the dialog doesn't edit keep their present values. A new
// dialog field needs a line here.
void TakeDialogFields(Settings& settings, const Settings& edited) {
  settings.AlwaysOnTop = edited.AlwaysOnTop;
  settings.SendOnEnter = edited.SendOnEnter;
  settings.SilenceMicrophone = edited.SilenceMicrophone;
  settings.ShowVoiceInHistory = edited.ShowVoiceInHistory;
  settings.PrepareSpeech = edited.PrepareSpeech;
  settings.SayNumbersAsPeopleDo = edited.SayNumbersAsPeopleDo;
  settings.LearnWords = edited.LearnWords;
  settings.Pronunciations = edited.Pronunciations;
  settings.EmbedButtonId = edited.EmbedButtonId;
  settings.NumThreads = edited.NumThreads;
  settings.LibraryDir = edited.LibraryDir;
  settings.Voices = edited.Voices;
  settings.CurrentVoice = edited.CurrentVoice;
}

// True whenever downloads added voices, even if each model is already in the settings and nothing
// is appended.
bool KeepDownloadedVoices(Settings& settings, const std::vector<VoiceConfig>& added) {
  if (added.empty()) return false;
  for (const VoiceConfig& voice : added) {
    if (LastVoiceWithModel(settings.Voices, voice.Model) < 0) settings.Voices.push_back(voice);
  }
  return true;
}

std::wstring BrowseStartDirectory(const std::wstring& dataDirectory,
                                  const std::wstring& fieldText) {
  const std::wstring full = ResolvePath(dataDirectory, TrimBlanks(fieldText));
  std::wstring start = dataDirectory;
  if (!full.empty()) {
    // Cuts the file name off: a field that resolves to "C:\voices\a\model.onnx" starts in
    // "C:\voices\a", if that folder exists.
    const size_t separator = FindLastSeparator(full);
    start = separator == std::wstring::npos ? std::wstring() : full.substr(0, separator);
  }
  return DirectoryExists(start) ? start : dataDirectory;
}

SettingsChanges CompareSettings(const Settings& current, const Settings& edited) {
  SettingsChanges changes;
  changes.engineReload = edited.LibraryDir != current.LibraryDir ||
                         edited.NumThreads != current.NumThreads ||
                         !SameEngineVoices(edited.Voices, current.Voices);
  // An engine reload includes the voice; a change of CurrentVoice alone sets just this flag.
  changes.voiceReload = changes.engineReload || edited.CurrentVoice != current.CurrentVoice;
  changes.silenceChanged = edited.SilenceMicrophone != current.SilenceMicrophone;
  changes.embedChanged = edited.EmbedButtonId != current.EmbedButtonId;
  return changes;
}

}  // namespace parlix
