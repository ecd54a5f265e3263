/*
 * Checks, finds and compares settings values, working only on its arguments and keeping no state.
 * Comparing two whole records also compares their lists, and each list relies on the equality
 * operator of its element type, so voices, quick texts and pronunciations need their own operators
 * here. Voice equality in turn builds on the narrower engine match.
 */
#include "settings/Settings.h"

namespace parlix {

// With the present limits 0, 5 and 120 pass, while -1, 3 and 121 do not.
bool IsValidHoldPhraseSeconds(int32_t seconds) {
  return seconds == kHoldPhraseOff ||
         (seconds >= kMinHoldPhraseSeconds && seconds <= kMaxHoldPhraseSeconds);
}

// An empty list gives null for every index, 0 included. The pointer leads into settings.Voices, so
// it must not be used after that list changes.
const VoiceConfig* GetCurrentVoice(const Settings& settings) {
  const int32_t index = settings.CurrentVoice;
  if (index < 0 || static_cast<size_t>(index) >= settings.Voices.size()) return nullptr;
  return &settings.Voices[static_cast<size_t>(index)];
}

bool VoiceMatchesForEngine(const VoiceConfig& a, const VoiceConfig& b) {
  return a.ModelType == b.ModelType && a.Model == b.Model && a.Tokens == b.Tokens &&
         a.DataDir == b.DataDir && a.Lexicon == b.Lexicon && a.VoicesFile == b.VoicesFile &&
         a.Lang == b.Lang;
}

int FindVoiceByName(const Settings& settings, const std::string& name) {
  // The test comes before the decrement, so the unsigned index cannot wrap inside the loop: three
  // voices are visited as 2, 1, 0.
  for (size_t i = settings.Voices.size(); i-- > 0;) {
    if (settings.Voices[i].Name == name) return static_cast<int>(i);
  }
  return -1;
}

bool operator==(const VoiceConfig& a, const VoiceConfig& b) {
  return a.Name == b.Name && VoiceMatchesForEngine(a, b) && a.SpeakerId == b.SpeakerId &&
         a.Speed == b.Speed;
}

bool operator==(const QuickText& a, const QuickText& b) {
  return a.Caption == b.Caption && a.Text == b.Text && a.Voice == b.Voice;
}

bool operator==(const Pronunciation& a, const Pronunciation& b) {
  return a.Write == b.Write && a.Say == b.Say;
}

// A new field of Settings must be added here too, or records differing only in it compare equal.
bool operator==(const Settings& a, const Settings& b) {
  return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height &&
         a.Maximized == b.Maximized && a.AlwaysOnTop == b.AlwaysOnTop &&
         a.SendOnEnter == b.SendOnEnter && a.ShowVoiceInHistory == b.ShowVoiceInHistory &&
         a.LibraryDir == b.LibraryDir && a.NumThreads == b.NumThreads && a.Voices == b.Voices &&
         a.CurrentVoice == b.CurrentVoice && a.SilenceMicrophone == b.SilenceMicrophone &&
         a.Sidetone == b.Sidetone && a.SidetoneLevel == b.SidetoneLevel &&
         a.EmbedButtonId == b.EmbedButtonId && a.QuickTexts == b.QuickTexts &&
         a.ShowQuickTexts == b.ShowQuickTexts && a.QuickTextClickSends == b.QuickTextClickSends &&
         a.PrepareSpeech == b.PrepareSpeech && a.SayNumbersAsPeopleDo == b.SayNumbersAsPeopleDo &&
         a.LogTextForSpeech == b.LogTextForSpeech &&
         a.GreetOnCall == b.GreetOnCall && a.Greeting == b.Greeting &&
         a.TypingCue == b.TypingCue && a.HoldPhraseSeconds == b.HoldPhraseSeconds &&
         a.HoldPhrase == b.HoldPhrase && a.SpeakEachSentence == b.SpeakEachSentence &&
         a.Pronunciations == b.Pronunciations && a.LearnWords == b.LearnWords &&
         a.PredictionRow == b.PredictionRow;
}

}  // namespace parlix
