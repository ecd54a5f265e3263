// What the window asks of the speech worker: loading the current voice and
// speaking a text. UI thread only.
#pragma once

#include "settings/Settings.h"
#include "speech/worker/SpeechWorker.h"

#include <cstdint>
#include <string>

namespace parlix {

// Queues a load request for the current voice and says so in the status line.
void LoadCurrentVoice();
// Queues a speak request and tells playback to expect its result;
// voiceIndex -1 (or out of range) means the current voice. It plays into
// call `intoCall` while that is established (0: the host's current call).
void SpeakText(const std::wstring& text, int32_t voiceIndex, uint32_t intoCall = 0);
// The text handed to the speech library for `typed` spoken by `voice`: the
// pronunciations applied, then, with "SayNumbersAsPeopleDo", the text
// normalised for the voice's language.
std::string SpokenTextFor(const std::wstring& typed, const VoiceConfig& voice,
                          const Settings& settings);
// The same for a text the current voice speaks (the typed text and its
// sentences, which speech made ahead is matched on).
std::string LibraryText(const std::wstring& text);
// The speak request SpeakText would submit for `text` with voice `voiceIndex`
// now, and the voice's name; false when there is no such voice.
bool BuildSpeakRequest(const std::wstring& text, int32_t voiceIndex, SpeechRequest& request,
                       std::wstring& voiceName);

}  // namespace parlix
