#include "words/LearnedWords.h"

#include "words/LearnedPairs.h"

#include "util/TextUtil.h"

#include <algorithm>
#include <limits>

namespace parlix {
namespace {

bool IsApostrophe(wchar_t c) { return c == L'\'' || c == 0x2019; }

// The position of the word in the list, or npos.
size_t FindWord(const LearnedWords& learned, const std::wstring& key) {
  for (size_t i = learned.words.size(); i-- > 0;) {
    if (learned.words[i].key == key) return i;
  }
  return std::wstring::npos;
}

void KeepTextBound(LearnedWords& learned) {
  if (learned.texts.size() <= kMaxLearnedTexts) return;
  const size_t excess = learned.texts.size() - kMaxLearnedTexts;
  learned.texts.erase(learned.texts.begin(), learned.texts.begin() + excess);
}

// Of the least often sent words the least recent goes (the list runs from
// least to most recent, so the first with the lowest count).
void KeepWordBound(LearnedWords& learned) {
  std::vector<LearnedWord>& words = learned.words;
  while (words.size() > kMaxLearnedWords) {
    const auto fewest = std::min_element(
        words.begin(), words.end(),
        [](const LearnedWord& a, const LearnedWord& b) { return a.count < b.count; });
    words.erase(fewest);
  }
}

}  // namespace

std::wstring NormalizeSentText(const std::wstring& text) {
  std::wstring plain;
  plain.reserve(text.size());
  for (wchar_t c : text) {
    if (c != L'\r') plain += c;
  }
  return TrimBlanks(plain);
}

std::vector<std::wstring> SplitAllWords(const std::wstring& text) {
  std::vector<std::wstring> words;
  std::wstring word;
  const auto finish = [&words, &word] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (IsWordCharacter(c)) {
      word += c;
    } else if (IsApostrophe(c) && !word.empty() && i + 1 < text.size() &&
               IsWordCharacter(text[i + 1])) {
      word += c;
    } else {
      finish();
    }
  }
  finish();
  return words;
}

std::vector<std::wstring> SplitWords(const std::wstring& text) {
  std::vector<std::wstring> words = SplitAllWords(text);
  words.erase(std::remove_if(words.begin(), words.end(),
                             [](const std::wstring& word) {
                               return word.size() < kMinLearnedWordLength;
                             }),
              words.end());
  return words;
}

void CountWord(LearnedWords& learned, const std::wstring& word, uint32_t times) {
  const std::wstring key = LowerCase(word);
  const size_t at = FindWord(learned, key);
  LearnedWord entry;
  if (at != std::wstring::npos) {
    entry = learned.words[at];
    learned.words.erase(learned.words.begin() + static_cast<std::ptrdiff_t>(at));
  } else {
    entry.key = key;
  }
  entry.word = word;
  const uint32_t most = std::numeric_limits<uint32_t>::max();
  entry.count = entry.count > most - times ? most : entry.count + times;
  learned.words.push_back(std::move(entry));
}

void LearnText(LearnedWords& learned, const std::wstring& text) {
  const std::wstring kept = NormalizeSentText(text);
  if (kept.empty()) return;
  std::vector<std::wstring>& texts = learned.texts;
  texts.erase(std::remove(texts.begin(), texts.end(), kept), texts.end());
  texts.push_back(kept);
  for (const std::wstring& word : SplitWords(kept)) CountWord(learned, word, 1);
  LearnPairs(learned, kept);
  KeepBounds(learned);
}

void KeepBounds(LearnedWords& learned) {
  KeepTextBound(learned);
  KeepWordBound(learned);
  KeepPairBound(learned);
}

}  // namespace parlix
