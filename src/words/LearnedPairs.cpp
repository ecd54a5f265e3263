/*
 * Counts which word follows which into a vector whose order stands for recency: LearnPairs takes a
 * text line by line and hands neighbouring words to CountPair, which puts the pair at the end with
 * its new count. The lookup and the bound both rely on that order. Counting never trims, so
 * LearnText runs KeepPairBound afterwards.
 */
#include "words/LearnedPairs.h"

#include "util/text/TextUtil.h"
#include "words/KeepMostUsed.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace parlix {
namespace {

// Newest pairs are at the end and a pair is usually met again soon.
size_t FindPair(const LearnedWords& learned, const std::wstring& previous,
                const std::wstring& key) {
  for (size_t i = learned.pairs.size(); i-- > 0;) {
    const LearnedPair& pair = learned.pairs[i];
    if (pair.key == key && pair.previous == previous) return i;
  }
  return std::wstring::npos;
}

}  // namespace

bool HasDigit(const std::wstring& word) {
  return std::any_of(word.begin(), word.end(), [](wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0xFF10 && c <= 0xFF19);
  });
}

void CountPair(LearnedWords& learned, const std::wstring& previous, const std::wstring& word,
               uint32_t times) {
  const std::wstring key = LowerCase(word);
  const std::wstring before = LowerCase(previous);
  const size_t at = FindPair(learned, before, key);
  LearnedPair entry;
  if (at != std::wstring::npos) {
    // Copied out before the erase, which would leave a reference into the vector dangling.
    entry = learned.pairs[at];
    learned.pairs.erase(learned.pairs.begin() + static_cast<std::ptrdiff_t>(at));
  } else {
    entry.previous = before;
    entry.key = key;
  }
  entry.word = word;
  const uint32_t most = std::numeric_limits<uint32_t>::max();
  // Compared by subtraction so the sum can't wrap: at most - 1 with 3 more, the count stops at
  // most.
  entry.count = entry.count > most - times ? most : entry.count + times;
  learned.pairs.push_back(std::move(entry));
}

void LearnPairs(LearnedWords& learned, const std::wstring& text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    const std::vector<std::wstring> words = SplitAllWords(text.substr(start, end - start));
    // No pair crosses a line break or skips a word: "call 3 times" gives none.
    for (size_t i = 1; i < words.size(); ++i) {
      if (!HasDigit(words[i - 1]) && !HasDigit(words[i])) CountPair(learned, words[i - 1], words[i], 1);
    }
    start = end + 1;
  }
}

void KeepPairBound(LearnedWords& learned) {
  KeepMostUsed(learned.pairs, kMaxLearnedPairs, kNewestLearnedPairsKept);
}

}  // namespace parlix
