#include "conversation/VoiceLoaded.h"

#include "conversation/SpeakRequests.h"

namespace parlix {
namespace {

struct VoiceLoad {
  uint32_t id = 0;          // the current voice's load under way
  std::wstring key;         // its model
  std::wstring loadedKey;   // the model whose load succeeded; empty: none
};
VoiceLoad g_load;

}  // namespace

std::wstring ModelKey(const EngineConfig& config) {
  return config.libraryDir + L'|' + EngineCacheKey(config);
}

void NoteVoiceLoading(uint32_t id, const EngineConfig& config) {
  g_load.id = id;
  g_load.key = ModelKey(config);
  // The same model loaded again stays loaded meanwhile.
  if (g_load.key != g_load.loadedKey) g_load.loadedKey.clear();
}

bool NoteLoadResult(const SpeechResult& result) {
  if (result.kind != kRequestLoad || result.id != g_load.id || g_load.id == 0) return false;
  g_load.id = 0;
  g_load.loadedKey = result.status == kSpeechDone ? g_load.key : std::wstring();
  return !g_load.loadedKey.empty();
}

bool ModelLoaded(const EngineConfig& config) {
  return !g_load.loadedKey.empty() && g_load.loadedKey == ModelKey(config);
}

bool CurrentVoiceLoaded() {
  SpeechRequest request;
  std::wstring voiceName;
  return BuildSpeakRequest(std::wstring(), -1, request, voiceName) && ModelLoaded(request.config);
}

void ForgetLoadedVoice() { g_load = VoiceLoad(); }

}  // namespace parlix
