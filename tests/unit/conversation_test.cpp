// The pieces of the conversation features that are plain rules: when the
// typing cue plays, the cue's sound, and where a typed sentence is finished.
#include "playback/cue/TypingCue.h"
#include "playback/cue/TypingCueSound.h"
#include "speech/Wav.h"
#include "typing/Sentences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace parlix;

namespace {

// ---- When the cue plays ---------------------------------------------------------

// A user typing into a silenced call, nothing spoken, no cue yet.
CueView Typing() {
  CueView view;
  view.enabled = true;
  view.silenced = true;
  view.callKnown = true;
  view.sinceKeyMs = 100;
  view.durationMs = 1200;
  return view;
}

CueView Playing(uint32_t playedMs) {
  CueView view = Typing();
  view.playing = true;
  view.playedMs = playedMs;
  return view;
}

TEST(TypingCueRule, PlaysOnlyWhileTypingIntoASilencedCallWithoutSpeech) {
  const struct {
    const char* name;
    CueView view;
    CueAction expected;
  } cases[] = {
      {"typing", Typing(), CueAction::Play},
      {"cue switched off", [] { CueView v = Typing(); v.enabled = false; return v; }(),
       CueAction::None},
      {"microphone not silenced", [] { CueView v = Typing(); v.silenced = false; return v; }(),
       CueAction::None},
      {"no call", [] { CueView v = Typing(); v.callKnown = false; return v; }(), CueAction::None},
      {"speech plays", [] { CueView v = Typing(); v.speaking = true; return v; }(),
       CueAction::None},
      {"last key 1.5 s ago", [] { CueView v = Typing(); v.sinceKeyMs = 1500; return v; }(),
       CueAction::Play},
      {"last key at the cut",
       [] { CueView v = Typing(); v.sinceKeyMs = kTypingCueCutMs; return v; }(), CueAction::None},
      {"never typed", [] { CueView v = Typing(); v.sinceKeyMs = kTypingWindowMs; return v; }(),
       CueAction::None},

      {"cue playing, typing goes on", Playing(500), CueAction::None},
      {"cue ended, typing goes on", Playing(1200), CueAction::Play},
      {"cue ended, typing stopped",
       [] { CueView v = Playing(1300); v.sinceKeyMs = 1700; return v; }(), CueAction::Forget},
      {"typing stopped while the cue plays",
       [] { CueView v = Playing(600); v.sinceKeyMs = kTypingCueCutMs; return v; }(),
       CueAction::Cut},
      {"cue switched off while it plays",
       [] { CueView v = Playing(600); v.enabled = false; return v; }(), CueAction::Cut},
      {"silencing switched off while it plays",
       [] { CueView v = Playing(600); v.silenced = false; return v; }(), CueAction::Cut},
      {"speech replaced the cue", [] { CueView v = Playing(600); v.speaking = true; return v; }(),
       CueAction::Forget},
      {"speech replaced the cue after its end",
       [] { CueView v = Playing(1500); v.speaking = true; return v; }(), CueAction::Forget},
      {"the call ended", [] { CueView v = Playing(600); v.callKnown = false; return v; }(),
       CueAction::Forget},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(DecideCue(c.view)), static_cast<int>(c.expected)) << c.name;
  }
}

// The cut comes early enough that the typing window has room for a late
// timer tick, and a cue replays often enough to stay continuous.
TEST(TypingCueRule, TheCutLeavesRoomForALateTimerWithinTheTypingWindow) {
  EXPECT_LE(kTypingCueCutMs + 3 * kTypingCueTimerMs, kTypingWindowMs);
  EXPECT_LT(kTypingCueMs, kTypingCueCutMs);
}

// ---- The cue's sound ----------------------------------------------------------------

TEST(TypingCueSound, QuietClicksWithShortGapsAtMinusTwentyDecibelsAtMost) {
  const std::vector<int16_t> samples = TypingCueSamples();
  ASSERT_EQ(samples.size(), static_cast<size_t>(kTypingCueSampleRate) * kTypingCueMs / 1000);
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 0);
  // -20 dBFS: a tenth of full scale.
  EXPECT_LE(20.0 * std::log10(peak / 32768.0), -20.0) << peak;
  EXPECT_EQ(peak, kTypingCuePeak);

  // Clicks: short bursts of sound with quiet between them, never a long gap,
  // and the sound stays short (most of the file is near silence).
  const int16_t audible = kTypingCuePeak / 20;
  std::vector<size_t> onsets;
  size_t loud = 0;
  size_t lastLoud = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(static_cast<int>(samples[i])) < audible) continue;
    if (onsets.empty() || i - lastLoud > static_cast<size_t>(kTypingCueSampleRate) / 20) {
      onsets.push_back(i);
    }
    lastLoud = i;
    ++loud;
  }
  EXPECT_GE(onsets.size(), 6u);
  EXPECT_LT(loud, samples.size() / 10);
  for (size_t i = 1; i < onsets.size(); ++i) {
    EXPECT_LT(onsets[i] - onsets[i - 1], static_cast<size_t>(kTypingCueSampleRate) * 3 / 10)
        << "gap before click " << i;
  }
  EXPECT_EQ(TypingCueSamples(), samples);  // the same file on every start
}

TEST(TypingCueSound, IsWrittenAsA16BitMonoWav) {
  std::vector<uint8_t> image;
  BuildWav(TypingCueSamples(), kTypingCueSampleRate, image);
  ASSERT_GE(image.size(), 44u);
  auto u16 = [&image](size_t at) { return image[at] | (image[at + 1] << 8); };
  EXPECT_EQ(u16(22), 1);   // channels
  EXPECT_EQ(u16(34), 16);  // bits per sample
  EXPECT_EQ(static_cast<int32_t>(u16(24) | (u16(26) << 16)), kTypingCueSampleRate);
}

// ---- Finished sentences ------------------------------------------------------------

TEST(FinishedSentence, EndsWithAMarkBeforeABlankOrALineBreak) {
  // The text before the caret, ending with the blank or line break just
  // typed, and the length of the sentence that it finished.
  const struct {
    const wchar_t* beforeCaret;
    size_t length;
  } cases[] = {
      {L"Hello. ", 6},
      {L"Really? ", 7},
      {L"Stop! ", 5},
      {L"Hello.\r\n", 6},
      {L"Hello.\n", 6},
      {L"Hello.\r", 6},
      {L"Wait... ", 7},
      {L"What?! ", 6},
      {L"Pi is 3.14 ", 0},
      {L"Hello.", 0},  // not finished until a blank or a line break follows
      {L"Hello.\t", 0},
      {L"No mark here ", 0},
      {L"", 0},
      {L" ", 0},
      {L"Hello.  ", 0},  // the second blank finishes nothing
      {L"One. Two. ", 9},  // what the box held before the caret goes with it
      {L". ", 1},
      // Abbreviations and initials do not end a sentence; "I" is a word.
      {L"Please ask Dr. ", 0},
      {L"Ask J. ", 0},
      {L"e.g. ", 0},
      {L"So do I. ", 8},
      {L"It costs 3. ", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.beforeCaret);
    EXPECT_EQ(SentenceFinishedAtCaret(c.beforeCaret), c.length);
  }
}

}  // namespace
