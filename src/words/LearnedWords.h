// What Parlix learns from the texts a person sends: the recent texts and the
// words with how often each was sent. A plain record with bounded growth;
// its owner (typing/Learning) decides when to learn and where to keep it.
// Any thread; no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace parlix {

constexpr size_t kMaxLearnedTexts = 500;
constexpr size_t kMaxLearnedWords = 5000;
// So many of the most recently sent words are never dropped for the bound
// (about the words of the last hundred texts): a new word stays long enough
// to be sent again.
constexpr size_t kNewestLearnedWordsKept = kMaxLearnedWords / 10;
// Shorter words are not worth completing: the offer comes after two letters.
constexpr size_t kMinLearnedWordLength = 3;

struct LearnedWord {
  std::wstring word;  // as last sent ("Anna", "don't")
  std::wstring key;   // lower case, for matching
  uint32_t count = 0;
};

// How often `word` followed `previous` in the texts sent.
struct LearnedPair {
  std::wstring previous;  // lower case
  std::wstring word;      // as last sent
  std::wstring key;       // `word` in lower case
  uint32_t count = 0;
};

struct LearnedWords {
  // Oldest first; each text once, with its line breaks as LF.
  std::vector<std::wstring> texts;
  // Least recently sent first.
  std::vector<LearnedWord> words;
  // Least recently sent first (words/LearnedPairs).
  std::vector<LearnedPair> pairs;
};

// Numbers said to a caller (card, account, phone numbers) are not kept: a
// text with a run of this many digits or more (a blank, dash or dot may
// stand between two of them) is not learned at all.
constexpr size_t kMinKeptOffNumberDigits = 6;

// The text as it is kept: CR removed, blanks trimmed at both ends.
std::wstring NormalizeSentText(const std::wstring& text);

// The words of a text: runs of word characters, an apostrophe inside a word
// included ("don't").
std::vector<std::wstring> SplitAllWords(const std::wstring& text);
// Only those of kMinLearnedWordLength or more.
std::vector<std::wstring> SplitWords(const std::wstring& text);

// True when `text` holds a digit; such a word is never learned ("a1b2", "3rd").
bool HoldsDigit(const std::wstring& text);
// True when `text` holds a run of kMinKeptOffNumberDigits digits or more.
bool HoldsLongNumber(const std::wstring& text);

// Appends a sent text (a repeat moves to the newest place) and counts its
// words, then keeps the bounds: the oldest texts go first, and of the words
// but the kNewestLearnedWordsKept most recent the least often sent (of equal
// counts the least recent; words/KeepMostUsed). A text that
// HoldsLongNumber is not learned, and no word that HoldsDigit is counted.
void LearnText(LearnedWords& learned, const std::wstring& text);
// Counts one word `times` more (a new word starts at `times`). No bounds.
void CountWord(LearnedWords& learned, const std::wstring& word, uint32_t times);
// Drops texts and words beyond the bounds, as LearnText does.
void KeepBounds(LearnedWords& learned);

}  // namespace parlix
