#include "settings/Pronunciations.h"

#include "util/TextUtil.h"

#include <algorithm>

namespace parlix {
namespace {

struct Replacement {
  std::wstring write;  // lower case
  std::wstring say;
};

// Longest first, so that "New York" is tried before "New".
std::vector<Replacement> PrepareReplacements(const std::vector<Pronunciation>& pronunciations) {
  std::vector<Replacement> replacements;
  for (const Pronunciation& pronunciation : pronunciations) {
    std::wstring write = LowerCase(TrimBlanks(Utf8ToWide(pronunciation.Write)));
    if (write.empty()) continue;
    replacements.push_back({std::move(write), Utf8ToWide(pronunciation.Say)});
  }
  std::stable_sort(replacements.begin(), replacements.end(),
                   [](const Replacement& a, const Replacement& b) {
                     return a.write.size() > b.write.size();
                   });
  return replacements;
}

// A match at `at` of `length` units stands alone: it does not begin inside a
// word nor end inside one. A Write that begins or ends with a sign ("C#")
// has no word to continue on that side.
bool StandsAlone(const std::wstring& text, size_t at, const std::wstring& write) {
  const size_t end = at + write.size();
  if (IsWordCharacter(write.front()) && at > 0 && IsWordCharacter(text[at - 1])) return false;
  if (IsWordCharacter(write.back()) && end < text.size() && IsWordCharacter(text[end])) {
    return false;
  }
  return true;
}

const Replacement* MatchAt(const std::wstring& lowered, const std::wstring& text, size_t at,
                           const std::vector<Replacement>& replacements) {
  for (const Replacement& replacement : replacements) {
    if (lowered.compare(at, replacement.write.size(), replacement.write) == 0 &&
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
