// What the window asks of the speech worker: loading the current voice and
// speaking a text. UI thread only.
#pragma once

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
// The text as the speech library gets it for what was typed: the one place
// where it is formed (the pronunciations applied), for whole texts and their
// sentences alike, so that speech made ahead is matched on exactly it.
std::string LibraryText(const std::wstring& text);
// The speak request SpeakText would submit for `text` with voice `voiceIndex`
// now, and the voice's name; false when there is no such voice.
bool BuildSpeakRequest(const std::wstring& text, int32_t voiceIndex, SpeechRequest& request,
                       std::wstring& voiceName);

}  // namespace parlix
