#include "conversation/SpeakRequests.h"

#include "conversation/Events.h"
#include "conversation/History.h"
#include "conversation/ahead/PreparedSpeech.h"
#include "conversation/StatusLines.h"
#include "playback/PlaybackController.h"
#include "settings/CurrentSettings.h"
#include "settings/Pronunciations.h"
#include "speech/worker/SpeechWorker.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"

#include <vector>

namespace parlix {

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
  return TextForSpeech(text, CurrentSettings().Pronunciations);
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
  // Only the library hears the pronunciations; what was typed stays for the
  // history and for Repeat.
  request.text = LibraryText(text);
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
