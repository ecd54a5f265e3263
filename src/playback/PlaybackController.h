// Finished speech turned into sound: a queue of items played one after
// another into the current call (through a WAV file in the host's profile
// directory) or on the local sound device, with end-of-playback detection and
// a history line per item. It owns the texts whose speech is still being
// generated, the queue, the item playing and the last one for Repeat.
// Message window thread (the host's UI thread) only.
#pragma once

#include "playback/PlaybackSink.h"
#include "speech/SpeechWorker.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace parlix {

// The end-of-playback poll: a timer on the window given to StartPlayback,
// running while an item plays.
constexpr UINT_PTR kPlaybackTimerId = 1;
constexpr UINT kPlaybackTimerMs = 150;

struct PlaybackItem {
  std::wstring text;       // as the user submitted it
  std::wstring voiceName;  // of the voice that spoke it
  std::vector<int16_t> samples;
  int32_t sampleRate = 0;
};

enum class PlaybackState : int32_t { Idle = 0, InCall = 1, Local = 2 };

// Start of the plug-in: the window that carries the poll timer, and where
// history lines, errors and activity changes go.
void StartPlayback(HWND timerWindow, const PlaybackSink& sink);
// Stop of the plug-in: drops the queue and the texts still being generated,
// stops local sound, forgets the last item; no history lines.
void StopPlayback();

// Speak request `id` was submitted for `text` with the voice `voiceName`:
// its result will be played.
void ExpectSpeech(uint32_t id, const std::wstring& text, const std::wstring& voiceName);
// Drops the queued items (not the one playing, not the texts still being
// generated).
void DropQueued();

PlaybackState CurrentPlaybackState();
// True while speech plays into this very call.
bool IsSpeakingIntoCall(uint32_t uid);
// Text of the item playing now (empty when idle).
const std::wstring& CurrentItemText();
size_t QueuedItemCount();
// Speak requests whose results have not arrived.
size_t ExpectedSpeechCount();
// There is an item for Repeat.
bool HasLastItem();
// Text of the item for Repeat (empty when there is none).
const std::wstring& LastItemText();

// WM_SPEECH_RESULT: owns and frees the result.
void HandleSpeechResult(std::unique_ptr<SpeechResult> result);
// Ends the current item with its history line (suffix may be null).
void FinishPlayback(const wchar_t* suffix);
// The Stop command: drops everything queued and pending and ends the item
// playing now with " [stopped]".
void StopSpeaking();
// The Repeat command: plays the last item again.
void RepeatLast();
// Timer kPlaybackTimerId: the end-of-playback poll.
void PollPlayback();

// The item's samples between lead and tail silence (100 ms) as a WAV image;
// returns its duration in milliseconds.
uint32_t BuildPaddedWav(const PlaybackItem& item, uint32_t leadMs, std::vector<uint8_t>& image);
// "(name) " when voice names are shown in the history, else nothing.
std::wstring VoicePrefix(const std::wstring& voiceName);

}  // namespace parlix
