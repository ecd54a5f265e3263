#include "settings/Pronunciations.h"

#include "util/text/TextUtil.h"
#include "util/text/WordRule.h"

#include <windows.h>

#include <algorithm>

namespace parlix {
namespace {

struct Replacement {
  std::wstring write;  // lower case, or as written when exactCase
  std::wstring say;
  bool exactCase = false;
};

// A Write in capitals ("US", "NATO") is an abbreviation: it stands only for
// the same capitals, never for the word of small letters ("us").
bool WrittenInCapitals(const std::wstring& write) {
  bool capital = false;
  for (wchar_t c : write) {
    if (IsCharLowerW(c)) return false;
    capital = capital || IsCharUpperW(c);
  }
  return capital;
}

// Longest first, so that "New York" is tried before "New".
std::vector<Replacement> PrepareReplacements(const std::vector<Pronunciation>& pronunciations) {
  std::vector<Replacement> replacements;
  for (const Pronunciation& pronunciation : pronunciations) {
    const std::wstring write = TrimBlanks(Utf8ToWide(pronunciation.Write));
    if (write.empty()) continue;
    const bool exactCase = WrittenInCapitals(write);
    replacements.push_back(
        {exactCase ? write : LowerCase(write), Utf8ToWide(pronunciation.Say), exactCase});
  }
  std::stable_sort(replacements.begin(), replacements.end(),
                   [](const Replacement& a, const Replacement& b) {
                     return a.write.size() > b.write.size();
                   });
  return replacements;
}

// A possessive "'s" after the match ends the word: "Siobhan's" is spoken
// with Siobhan's Say.
bool PossessiveAt(const std::wstring& text, size_t at) {
  return at + 1 < text.size() && IsApostrophe(text[at]) &&
         (text[at + 1] == L's' || text[at + 1] == L'S') && !IsWordPartAt(text, at + 2);
}

// A match at `at` stands alone: it does not begin inside a word nor end
// inside one (util/WordRule: "Don" is not in "don't"). A Write that begins
// or ends with a sign ("C#") has no word to continue on that side.
bool StandsAlone(const std::wstring& text, size_t at, const std::wstring& write) {
  const size_t end = at + write.size();
  if (IsWordCharacter(write.front()) && at > 0 && IsWordPartAt(text, at - 1)) return false;
  if (IsWordCharacter(write.back()) && IsWordPartAt(text, end) && !PossessiveAt(text, end)) {
    return false;
  }
  return true;
}

const Replacement* MatchAt(const std::wstring& lowered, const std::wstring& text, size_t at,
                           const std::vector<Replacement>& replacements) {
  for (const Replacement& replacement : replacements) {
    const std::wstring& compared = replacement.exactCase ? text : lowered;
    if (compared.compare(at, replacement.write.size(), replacement.write) == 0 &&
        StandsAlone(text, at, replacement.write)) {
      return &replacement;
    }
  }
  return nullptr;
}

}  // namespace

std::wstring ApplyPronunciations(const std::wstring& text,
                                 const std::vector<Pronunciation>& pronunciations) {
  const std::vector<Replacement> replacements = PrepareReplacements(pronunciations);
  if (replacements.empty()) return text;
  // Lower-casing keeps every UTF-16 unit in its place, so positions in the
  // lowered copy are positions in the text.
  const std::wstring lowered = LowerCase(text);
  std::wstring spoken;
  spoken.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const Replacement* match = MatchAt(lowered, text, at, replacements);
    if (match != nullptr) {
      spoken += match->say;
      at += match->write.size();
    } else {
      spoken += text[at++];
    }
  }
  return spoken;
}

std::string TextForSpeech(const std::wstring& typed,
                          const std::vector<Pronunciation>& pronunciations) {
  return WideToUtf8(ApplyPronunciations(typed, pronunciations));
}

}  // namespace parlix
