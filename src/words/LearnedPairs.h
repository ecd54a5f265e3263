// The word pairs of the learned record: which word followed which in the
// texts sent, and how often. They let the next word be offered before its
// first letter. Bounded like the words: the least often sent go first, of
// equal counts the least recent; but the newest pairs always stay, or a
// record full of pairs sent twice would never take a new one.
// Any thread; no state.
#pragma once

#include "words/LearnedWords.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace parlix {

constexpr size_t kMaxLearnedPairs = 20000;
// So many of the newest pairs are never dropped for the bound.
constexpr size_t kNewestLearnedPairsKept = kMaxLearnedPairs / 20;

// A word with a digit in it (a number, a code, a time) is never kept: it is
// rarely said twice and may be private.
bool HasDigit(const std::wstring& word);

// Counts every pair of neighbouring words of `text` (within one line) once,
// except pairs with a word that has a digit. No bounds.
void LearnPairs(LearnedWords& learned, const std::wstring& text);
// Counts `word` after `previous` `times` more, as the newest pair. No bounds.
void CountPair(LearnedWords& learned, const std::wstring& previous, const std::wstring& word,
               uint32_t times);
// Drops the pairs beyond kMaxLearnedPairs; O(n log n) however many go.
void KeepPairBound(LearnedWords& learned);

}  // namespace parlix
