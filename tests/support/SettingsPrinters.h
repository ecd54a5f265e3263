// Readable GoogleTest output for the settings records (found by argument-
// dependent lookup, so they live in the records' namespace).
#pragma once

#include "settings/Settings.h"

#include <ostream>

namespace parlix {

// Two records that differ only in a field not printed here give identical text, so a new field
// belongs in this list too.
inline void PrintTo(const VoiceConfig& v, std::ostream* os) {
  *os << "{Name=" << v.Name << " ModelType=" << v.ModelType << " Model=" << v.Model
      << " Tokens=" << v.Tokens << " DataDir=" << v.DataDir << " Lexicon=" << v.Lexicon
      << " VoicesFile=" << v.VoicesFile << " Lang=" << v.Lang << " SpeakerId=" << v.SpeakerId
      << " Speed=" << v.Speed << "}";
}

// Caption, text and voice stand in that order and are not escaped: Hi, Hello and Anna print as
// [Hi|Hello|Anna], and a bar inside a text looks like a separator.
inline void PrintTo(const QuickText& q, std::ostream* os) {
  *os << "[" << q.Caption << "|" << q.Text << "|" << q.Voice << "]";
}

// Writes the plain fields on one line, then the three lists in their stored order; an empty list
// leaves just its heading.
inline void PrintTo(const Settings& s, std::ostream* os) {
  *os << "{X=" << s.X << " Y=" << s.Y << " Width=" << s.Width << " Height=" << s.Height
      << " Maximized=" << s.Maximized << " AlwaysOnTop=" << s.AlwaysOnTop
      << " SendOnEnter=" << s.SendOnEnter << " ShowVoiceInHistory=" << s.ShowVoiceInHistory
      << " LibraryDir=" << s.LibraryDir << " NumThreads=" << s.NumThreads
      << " CurrentVoice=" << s.CurrentVoice << " SilenceMicrophone=" << s.SilenceMicrophone
      << " Sidetone=" << s.Sidetone << " SidetoneLevel=" << s.SidetoneLevel
      << " EmbedButtonId=" << s.EmbedButtonId << " ShowQuickTexts=" << s.ShowQuickTexts
      << " QuickTextClickSends=" << s.QuickTextClickSends << " GreetOnCall=" << s.GreetOnCall
      << " Greeting=" << s.Greeting << " TypingCue=" << s.TypingCue
      << " HoldPhraseSeconds=" << s.HoldPhraseSeconds << " HoldPhrase=" << s.HoldPhrase
      << " SpeakEachSentence=" << s.SpeakEachSentence << " LearnWords=" << s.LearnWords
      << "\n Voices:";
  for (const VoiceConfig& v : s.Voices) {
    *os << "\n  ";
    PrintTo(v, os);
  }
  *os << "\n Pronunciations:";
  // Written in place as [Write=Say], all on the heading's line, unlike the voices, which get a
  // line each.
  for (const Pronunciation& p : s.Pronunciations) *os << " [" << p.Write << "=" << p.Say << "]";
  *os << "\n QuickTexts:";
  for (const QuickText& q : s.QuickTexts) {
    *os << " ";
    PrintTo(q, os);
  }
  *os << "}";
}

}  // namespace parlix
