// Finished speech turned into sound: the texts expected from the speech
// worker, the queue of texts played one after another, the text being spoken
// and the last one for Repeat. It owns those; the file that plays now is the
// part player's (PartPlayer.h), the end of a text is TextEnd.h's.
//
// A text's speech comes in parts, one per sentence, while the rest is still
// being synthesised (see SpeechResult). Its first part plays as soon as it
// arrives; the others follow in order, each as its own file. For everything
// the user sees a text stays one text: one history line when its last part
// has ended, the whole text on the activity line while any part of it plays
// or is still to come, Stop and Repeat for the whole of it.
// Message window thread (the host's UI thread) only.
#pragma once

#include "playback/parts/PartPlayer.h"
#include "playback/PlaybackSink.h"
#include "playback/parts/SpokenText.h"
#include "speech/worker/SpeechWorker.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace parlix {

// Idle: no text is being spoken. InCall or Local: where the text being
// spoken plays (also between two of its parts, while the next one is still
// being synthesised).
enum class PlaybackState : int32_t { Idle = 0, InCall = 1, Local = 2 };

// Start of the plug-in: the window that carries the poll timer, and where
// history lines, errors and activity changes go.
void StartPlayback(HWND timerWindow, const PlaybackSink& sink);
// Stop of the plug-in: drops the queue and the texts still being generated,
// stops local sound, forgets the last text; no history lines.
void StopPlayback();

// Speak request `id` was submitted for `text` with the voice `voiceName`:
// its speech will be played. With the request, Repeat can synthesise the
// text again when its speech is incomplete. It plays into call `intoCall`
// while that is established (0: the call the host names).
void ExpectSpeech(uint32_t id, const std::wstring& text, const std::wstring& voiceName);
void ExpectSpeech(uint32_t id, const std::wstring& text, const std::wstring& voiceName,
                  const SpeechRequest& request, uint32_t intoCall = 0);

PlaybackState CurrentPlaybackState();
// True while speech plays into this very call (also between two parts of a
// text).
bool IsSpeakingIntoCall(uint32_t uid);
// The text being spoken (empty when idle).
const std::wstring& CurrentItemText();
// Texts waiting behind the one being spoken.
size_t QueuedItemCount();
// Texts none of whose speech has arrived yet.
size_t ExpectedSpeechCount();
// There is a text for Repeat.
bool HasLastItem();
// The text for Repeat (empty when there is none).
const std::wstring& LastItemText();

// WM_SPEECH_RESULT: owns and frees the result (one part of a text's speech).
void HandleSpeechResult(std::unique_ptr<SpeechResult> result);
// Speech made ahead for speak request `id`, handed over in one step: playback
// expects the text (as ExpectSpeech) and takes all of `parts` before it
// starts any of them, so that whatever the host dispatches inside the first
// "PlayAudioFile" (a part of the same request posted meanwhile) comes after
// them.
void HandOverSpeech(uint32_t id, const std::wstring& text, const std::wstring& voiceName,
                    const SpeechRequest& request, uint32_t intoCall,
                    std::vector<std::unique_ptr<SpeechResult>> parts);

// Call `uid` has ended, by the host's word in host event number `endedAt`
// (NumberHostEvent).
// When speech plays into it, the text being spoken ends at once with
// " [call ended]" and none of its other parts plays; the texts waiting
// behind it whose speech had arrived by then are dropped. Speech that was
// still being generated then plays when it arrives, locally when no call
// remains. Every text meant for that call ends with " [call ended]"
// (CallTexts.h).
void EndSpeechForCall(uint32_t uid, uint32_t endedAt);
// The Stop command: drops everything queued and still being generated, stops
// the synthesis under way and ends the text being spoken with " [stopped]".
// The text kept for Repeat stays.
void StopSpeaking();
// The Repeat command: plays the last text again, every part of it; when its
// speech is incomplete (stopped, failed) it is synthesised again.
void RepeatLast();
// Timer kPlaybackTimerId: the end-of-playback poll.
void PollPlayback();

}  // namespace parlix
