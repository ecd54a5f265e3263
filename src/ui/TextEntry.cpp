#include "ui/TextEntry.h"

#include "settings/Settings.h"
#include "speech/SpeechWorker.h"
#include "util/PluginState.h"

namespace parlix {

std::wstring StatusText;

void SetStatusText(const std::wstring& text) { StatusText = text; }

void LoadCurrentVoice() {
  const VoiceConfig* voice = GetCurrentVoice(GlobalSettings);
  if (voice == nullptr) {
    SetStatusText(L"No voice - Settings / Download voices");
    return;
  }
  SpeechRequest request;
  request.kind = kRequestLoad;
  request.id = NextRequestId++;
  request.config = BuildEngineConfig(*voice, GlobalSettings, DataDirectory);
  // Without a running worker the request is dropped there; the status still
  // says loading, as the engine line will report the outcome.
  SubmitSpeechRequest(request);
  SetStatusText(L"Loading...");
}

}  // namespace parlix
