// Finished speech turned into sound: a queue of items played one after
// another into the current call (through a WAV file in the host's profile
// directory) or on the local sound device, with end-of-playback detection and
// a history line per item. Message window thread (the host's UI thread) only.
#pragma once

#include "speech/SpeechWorker.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace parlix {

struct PlaybackItem {
  std::wstring text;       // as the user submitted it
  std::wstring voiceName;  // of the voice that spoke it
  std::vector<int16_t> samples;
  int32_t sampleRate = 0;
};

enum class PlaybackState : int32_t { Idle = 0, InCall = 1, Local = 2 };

// Text and voice name of a speak request whose result has not arrived.
struct PendingText {
  std::wstring text;
  std::wstring voiceName;
};
// Keyed by request id; filled by SpeakText.
extern std::map<uint32_t, PendingText> PendingSpeech;
extern std::deque<PlaybackItem> PlaybackQueue;

PlaybackState CurrentPlaybackState();
// The call being played into (meaningful while InCall).
uint32_t CallBeingPlayedInto();
// True while speech plays into this very call.
bool IsSpeakingIntoCall(uint32_t uid);
// Text of the item playing now (empty when idle).
const std::wstring& CurrentItemText();
// There is an item for Repeat.
bool HasLastItem();

// WM_SPEECH_RESULT: owns and frees the result.
void HandleSpeechResult(std::unique_ptr<SpeechResult> result);
// Starts queued items until one plays or the queue is empty.
void PlayNext();
// Ends the current item with its history line (suffix may be null).
void FinishPlayback(const wchar_t* suffix);
// The Stop command: drops everything queued and pending and ends the item
// playing now with " [stopped]".
void StopSpeaking();
// The Repeat command: plays the last item again.
void RepeatLast();
// Timer 1: the end-of-playback poll.
void PollPlayback();

// Stop of the plug-in: drops queue and pending requests and stops local
// sound, without history lines.
void DiscardPlayback();
// Stop of the plug-in: nothing is left to repeat.
void ForgetLastItem();

// The item's samples between lead and tail silence (100 ms) as a WAV image;
// returns its duration in milliseconds.
uint32_t BuildPaddedWav(const PlaybackItem& item, uint32_t leadMs, std::vector<uint8_t>& image);
// "(name) " when voice names are shown in the history, else nothing.
std::wstring VoicePrefix(const std::wstring& voiceName);

}  // namespace parlix
