// A typed text on its way to the listener: its speech arrives sentence by
// sentence (as parts), and each playing of it walks through those parts.
// Plain data with a few helpers; message window thread only.
#pragma once

#include "speech/worker/SpeechWorker.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace parlix {

// The speech of one sentence (or of a whole text of one sentence).
struct SpeechPart {
  std::vector<int16_t> samples;  // mono PCM from the speech engine
  int32_t sampleRate = 0;        // Hz
};

// Everything synthesised for one text. Shared by the text's first playing
// and its repeats, so that a repeat asked for while the text is still being
// generated gets the later parts too. Parts are only ever appended.
struct SpokenText {
  std::wstring text;       // as the user submitted it
  std::wstring voiceName;  // of the voice that speaks it
  std::vector<SpeechPart> parts;
  bool complete = false;  // no more parts will come
  bool whole = false;     // every part came: the last one said the text was done
  bool queued = false;    // its first playing has been queued
  uint32_t requestId = 0;  // of its synthesis
  // What was asked of the worker, to synthesise the text again; may be null.
  std::shared_ptr<const SpeechRequest> request;
  // The call it is meant for (a greeting); 0: the call the host names. Its
  // first playing goes into that call or nowhere.
  uint32_t intoCall = 0;
};

// One playing of a text: an entry of the playback queue, or the text being
// spoken. It ends when it has played its last part and no more can come.
struct PlaybackItem {
  std::shared_ptr<SpokenText> speech;
  uint32_t requestId = 0;  // of the speak request; 0 for a repeat
  uint32_t serial = 0;     // tells one playing from another while it is spoken
  size_t nextPart = 0;     // the first part not played yet
  size_t played = 0;       // parts that have started playing
  uint32_t callUid = 0;    // the call it plays into; 0: none (yet)
  uint32_t queuedAt = 0;   // host events numbered when it joined the queue
  // How the text ended early (" [stopped]", " [call ended]", " [not spoken]"),
  // for its history line; the first mark stands.
  std::wstring mark;
  std::string error;  // UTF-8; an error line that follows the history line
  // Its first part could not be played: the error line alone stands for it
  // (with no error, nothing does: the text was dropped unheard).
  bool errorOnly = false;
};

PlaybackItem NewPlaybackItem(std::shared_ptr<SpokenText> speech, uint32_t requestId);
// A part has arrived that this playing has not played yet.
bool HasNextPart(const PlaybackItem& item);
// Nothing more will play: every part that can come has been played or skipped.
bool IsPlayedOut(const PlaybackItem& item);
// The part is the text's last one: it has arrived and no more will come.
bool IsLastPart(const SpokenText& speech, size_t index);
// Skips the parts that have arrived and not played; false when there were none.
bool SkipArrivedParts(PlaybackItem& item);
// Marks how the text ended, unless an earlier mark stands.
void MarkEnd(PlaybackItem& item, const wchar_t* mark);
// Its synthesis ended before all of its speech came (stopped, failed).
bool IsIncomplete(const SpokenText& speech);

}  // namespace parlix
