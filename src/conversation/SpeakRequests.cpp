#include "conversation/SpeakRequests.h"

#include "conversation/Events.h"
#include "conversation/History.h"
#include "conversation/ahead/PreparedSpeech.h"
#include "conversation/StatusLines.h"
#include "normalise/Normaliser.h"
#include "playback/PlaybackController.h"
#include "settings/CurrentSettings.h"
#include "settings/Pronunciations.h"
#include "speech/worker/SpeechWorker.h"
#include "util/Log.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"

#include <cctype>
#include <vector>

namespace parlix {
namespace {

// "en_US" from "en_US-ljspeech-medium.onnx" or "vits-piper-en_GB-cori-high":
// the first LANG_REGION or LANG-REGION in `name`, or "" when none.
std::string LanguageInName(const std::string& name) {
  for (size_t i = 0; i + 5 <= name.size(); ++i) {
    if (i > 0 && std::isalpha(static_cast<unsigned char>(name[i - 1]))) continue;
    const auto lower = [&](size_t k) { return name[k] >= 'a' && name[k] <= 'z'; };
    const auto upper = [&](size_t k) { return name[k] >= 'A' && name[k] <= 'Z'; };
    const bool ends = i + 5 == name.size() || !std::isalpha(static_cast<unsigned char>(name[i + 5]));
    if (lower(i) && lower(i + 1) && (name[i + 2] == '_' || name[i + 2] == '-') && upper(i + 3) &&
        upper(i + 4) && ends) {
      return name.substr(i, 5);
    }
  }
  return std::string();
}

// The voice's language: its own language code (Kokoro), else what the names
// of its model and the voice say; a voice that says nothing is taken as
// American English.
SpeechLanguage VoiceLanguage(const VoiceConfig& voice) {
  if (!voice.Lang.empty()) return LanguageFromCode(voice.Lang);
  const std::string model = voice.Model.substr(voice.Model.find_last_of("/\\") + 1);
  std::string code = LanguageInName(model);
  if (code.empty()) code = LanguageInName(voice.Name);
  return LanguageFromCode(code);
}

}  // namespace

std::string SpokenTextFor(const std::wstring& typed, const VoiceConfig& voice,
                          const Settings& settings) {
  // The pronunciations are the person's own override and come first; what
  // they bring in is read like the rest.
  std::string text = TextForSpeech(typed, settings.Pronunciations);
  if (settings.SayNumbersAsPeopleDo) text = NormaliseForSpeech(text, VoiceLanguage(voice));
  return text;
}

void LoadCurrentVoice() {
  const Settings& settings = CurrentSettings();
  const VoiceConfig* voice = GetCurrentVoice(settings);
  if (voice == nullptr) {
    SetStatusText(L"No voice - Settings / Download voices");
    return;
  }
  SpeechRequest request;
  request.kind = kRequestLoad;
  request.config = BuildEngineConfig(*voice, settings, CurrentPaths().dataDirectory);
  // Without a running worker the request is dropped there; the status still
  // says loading, as the engine line will report the outcome.
  const EngineConfig config = request.config;
  const uint32_t id = SubmitSpeechRequest(std::move(request));
  SetStatusText(L"Loading...");
  OnVoiceLoadRequested(id, config);
}

std::string LibraryText(const std::wstring& text) {
  const Settings& settings = CurrentSettings();
  const VoiceConfig* voice = GetCurrentVoice(settings);
  return voice != nullptr ? SpokenTextFor(text, *voice, settings)
                          : TextForSpeech(text, settings.Pronunciations);
}

bool BuildSpeakRequest(const std::wstring& text, int32_t voiceIndex, SpeechRequest& request,
                       std::wstring& voiceName) {
  const Settings& settings = CurrentSettings();
  const std::vector<VoiceConfig>& voices = settings.Voices;
  const VoiceConfig* voice = voiceIndex < 0 || static_cast<size_t>(voiceIndex) >= voices.size()
                                 ? GetCurrentVoice(settings)
                                 : &voices[static_cast<size_t>(voiceIndex)];
  if (voice == nullptr) return false;
  request.kind = kRequestSpeak;
  request.config = BuildEngineConfig(*voice, settings, CurrentPaths().dataDirectory);
  // Only the library hears the pronunciations and the normalised text (and so
  // does the first-clause cut, and the speech prepared while typing, which is
  // matched on this request); what was typed stays for the history, Repeat,
  // recall and the words file.
  request.text = SpokenTextFor(text, *voice, settings);
  request.speaker = voice->SpeakerId;
  request.speed = static_cast<float>(voice->Speed);
  request.splitFirstClause = settings.PrepareSpeech;
  voiceName = Utf8ToWide(voice->Name);
  return true;
}

void SpeakText(const std::wstring& text, int32_t voiceIndex, uint32_t intoCall) {
  SpeechRequest request;
  std::wstring voiceName;
  if (!BuildSpeakRequest(text, voiceIndex, request, voiceName)) {
    AppendHistoryError("no voice configured - see Settings");
    return;
  }
  // Only the texts sent, not the speech prepared while typing.
  if (CurrentSettings().LogTextForSpeech) {
    LogMessage("Text for speech: %s\n", request.text.c_str());
  }
  // Speech made ahead for exactly this request plays without a new one.
  if (PlayPreparedSpeech(request, text, voiceName, intoCall)) {
    UpdateActivityLine();
    return;
  }
  // The result is posted, so it is handled only after this returns: the
  // expectation below is always in place before it arrives.
  const uint32_t id = SubmitSpeechRequest(request);
  if (id == 0) {
    AppendHistoryError("speech engine thread not running");
    return;
  }
  // Kept with the text, so that Repeat can make its speech again.
  ExpectSpeech(id, text, voiceName, request, intoCall);
  UpdateActivityLine();
}

}  // namespace parlix
