// The start list: a general word list with frequencies and common word
// pairs, shipped with the plug-in, so that a new user is offered words
// before Parlix has learned any. Read once, then only looked up.
// Any thread; no state.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace parlix {

// A word that may come next, as offered ("you", "I").
struct NextWord {
  std::wstring key;  // lower case
  std::wstring word;
  uint32_t count = 0;
};

// The followers of one word, most often first, and their sum.
struct Followers {
  std::vector<NextWord> words;
  uint64_t total = 0;
};

struct StartWords {
  // Sorted by key, each key once; count is the word's frequency.
  std::vector<NextWord> words;
  // The sum of the words' counts.
  uint64_t total = 0;
  // The positions in `words`, most frequent first.
  std::vector<uint32_t> byCount;
  // How often a word followed another, by previous + U+001F + word (lower
  // case), as words/Completion's PairKey makes them.
  std::unordered_map<std::wstring, uint32_t> pairCounts;
  // Lower-case previous word -> the words that follow it.
  std::unordered_map<std::wstring, Followers> next;
};

// The file in the data directory for English voices.
constexpr wchar_t kStartWordsFileName[] = L"start-words-en.txt";

// Reads the list from its text (UTF-8): lines "count word", a line
// "#pairs", then lines "count previous word". Lines that do not fit are
// skipped; counts above 2^32 - 1 are cut to it. False when no word was read.
bool ParseStartWords(const std::string& text, StartWords& start);
bool LoadStartWords(const std::wstring& path, StartWords& start);

}  // namespace parlix
