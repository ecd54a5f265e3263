/*
 * Turns a sent text into the learned record: LearnText normalizes it, refuses it or files it as
 * the newest text, counts its words and pairs, and trims last. The lists hold no times; position
 * alone tells recency, so a repeated entry is taken out and appended again. Code that reorders a
 * list would change what the bounds drop.
 */
#include "words/LearnedWords.h"

#include "words/KeepMostUsed.h"
#include "words/LearnedPairs.h"

#include "util/text/TextUtil.h"
#include "util/text/WordRule.h"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace parlix {
namespace {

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

// A digit of any script ("4", and the Arabic-Indic "\u0664").
bool IsDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return true;
  // Asked only beyond ASCII; when the call fails, the character counts as no digit.
  WORD type = 0;
  return c >= 0x80 && GetStringTypeW(CT_CTYPE1, &c, 1, &type) && (type & C1_DIGIT) != 0;
}

// A blank, dash or dot between two digits, as in "4111 1111" or "555-1234".
bool PartsDigits(const std::wstring& text, size_t i) {
  const wchar_t c = text[i];
  // Only a single separator joins digits: in "12 - 34" the blank has a dash after it, so the run
  // ends there.
  return (c == L' ' || c == L'-' || c == L'.') && i > 0 && i + 1 < text.size() &&
         IsDigit(text[i - 1]) && IsDigit(text[i + 1]);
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
    // The rule gets the whole text and a position, since an apostrophe counts by where it stands.
    if (IsWordPartAt(text, i)) {
      word += text[i];
    } else {
      finish();
    }
  }
  finish();
  return words;
}

bool HoldsDigit(const std::wstring& text) {
  for (wchar_t c : text) {
    if (IsDigit(c)) return true;
  }
  return false;
}

bool HoldsLongNumber(const std::wstring& text) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      // A joining separator neither adds to the run nor ends it: "555-123" reaches 6 at its last
      // digit, while "12-34-5" stops at 5.
      if (++run >= kMinKeptOffNumberDigits) return true;
    } else if (!PartsDigits(text, i)) {
      run = 0;
    }
  }
  return false;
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
  // Stops at the largest value instead of wrapping, which would make a much used word look rare.
  entry.count = entry.count > most - times ? most : entry.count + times;
  learned.words.push_back(std::move(entry));
}

void LearnText(LearnedWords& learned, const std::wstring& text) {
  const std::wstring kept = NormalizeSentText(text);
  // Leaves before anything is changed, so a refused text adds no words or pairs either.
  if (kept.empty() || HoldsLongNumber(kept)) return;
  std::vector<std::wstring>& texts = learned.texts;
  // The match is exact, case included: "Hello" and "hello" stay two texts, though their words
  // share one key.
  texts.erase(std::remove(texts.begin(), texts.end(), kept), texts.end());
  texts.push_back(kept);
  for (const std::wstring& word : SplitWords(kept)) {
    if (!HoldsDigit(word)) CountWord(learned, word, 1);
  }
  LearnPairs(learned, kept);
  KeepBounds(learned);
}

void KeepBounds(LearnedWords& learned) {
  // A text that drops out here takes nothing off the counts of its words and pairs.
  KeepTextBound(learned);
  // With 5001 words, one leaves, chosen among the 4501 oldest.
  KeepMostUsed(learned.words, kMaxLearnedWords, kNewestLearnedWordsKept);
  KeepPairBound(learned);
}

}  // namespace parlix
