// Completion from one's own words: what to offer after the caret while a
// text is typed. Pure functions over a prepared index, shared by the input
// box and the keystroke benchmark. Any thread; no state.
#pragma once

#include "words/LearnedWords.h"
#include "words/StartWords.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace parlix {

// The next word is offered inline only when it was at least this share of
// what followed there, counted as if one more, different, word had followed
// (words/Prediction): so a word must have come next at least three times
// and nearly always (3 of 3, 5 of 6). Measured with the keystroke benchmark
// on two scripts of different people: from this share on, the next words
// offered were right more often than not on both, below it not on both
// (docs/benchmarks.md).
constexpr double kNextWordShare = 0.70;
// The same for the start list's pairs. Its texts are books, not
// conversations: at every share measured its next words were right in at
// most a fifth of the offers, so they are never offered inline (only in the
// row, where a wrong word costs nothing).
constexpr double kStartNextWordShare = 2.0;

// The rest of the word being typed is offered inline only when the
// likeliest word is at least this share of the likely words that begin so
// (words/Ranking). Measured with the keystroke benchmark on both scripts:
// from this share on, the offers within a word were right more often than
// not for the offer alone, and it saved as much as any lower share less a
// few keys (docs/benchmarks.md).
constexpr double kWordOfferShare = 0.5;

// Nothing is offered for a word before its second letter.
constexpr size_t kMinTypedLettersForWord = 2;

struct CompletionWord {
  std::wstring key;  // lower case; the index is sorted by it
  std::wstring word;
  uint32_t count = 0;
  uint32_t recency = 0;  // higher is more recent; breaks ties of count
};

struct CompletionText {
  std::wstring key;  // lower case
  std::wstring text;
};

struct CompletionIndex {
  std::vector<CompletionWord> words;  // sorted by key, each key once
  std::vector<CompletionText> texts;  // the most recent first
  // The words that followed each word (lower case) in what was learned and
  // in the quick texts, most often first (words/Prediction).
  std::unordered_map<std::wstring, Followers> next;
  // The words that followed two words, PairKey(before, previous), in the
  // texts kept and the quick texts, each text counting once.
  std::unordered_map<std::wstring, Followers> next2;
  // The first words of the texts kept and the quick texts, each text
  // counting once, most often first, of equal counts the most recent.
  Followers first;
  // The sum of the counts of `words`.
  uint64_t wordTotal = 0;
  // The positions in `words`, most often written first.
  std::vector<uint32_t> wordsByCount;
  // The start list, when the voice's language has one: after one's own
  // words, it completes words and offers the next one. Not owned.
  const StartWords* start = nullptr;
  // The least share of the followers for a next word to be offered inline
  // (the benchmark varies it).
  // How the person writes, from the texts kept (both true without any):
  // sentences begin with a capital, "I" is written so. The start list's
  // words and the next word at the start of a sentence follow it.
  bool capitalSentences = true;
  bool capitalI = true;
  double nextWordShare = kNextWordShare;
  double startNextWordShare = kStartNextWordShare;
  double wordOfferShare = kWordOfferShare;
};

// The key of `word` after `previous` (both lower case), as in CompletionIndex::next2.
std::wstring PairKey(const std::wstring& previous, const std::wstring& word);

// The words and texts of `learned` (may be null: nothing learned) and of the
// quick texts. A quick text's words count once each, below any learned use;
// its text comes after every learned text.
CompletionIndex BuildCompletionIndex(const LearnedWords* learned,
                                     const std::vector<std::wstring>& quickTexts);

// The offer for `typed`, the text before the caret with LF line breaks, or
// empty for none:
// - what the earlier texts that `typed` begins go on with alike (all the
//   rest of the only one; where they part inside a word, up to before it),
//   once two letters have been typed ("can you h" -> "ear me?"; right after
//   a blank only when its first word is the next word offered, if any);
// - otherwise, from the second letter of a word on, the rest of the
//   likeliest word that begins with it (words/Ranking: after the same two
//   words, the same word, one's own words, the start list's) when it is at
//   least `wordOfferShare` of the likely words that begin so; an earlier
//   text is offered only when it finishes the word so;
// - right after a blank that follows a word, the likeliest next word when
//   it is likely enough (NextWordOffer in words/Prediction).
std::wstring FindCompletion(const CompletionIndex& index, const std::wstring& typed);

// The offer after `typed` (a character, as WM_CHAR gives it) was typed while
// `shown` was offered (empty: nothing was): when the character is the
// offer's next one (case ignored), the rest of the same offer stays; a
// control character (Enter, Backspace) makes no offer; otherwise
// FindCompletion for `textBefore`, the text now before the caret.
std::wstring OfferAfterTyping(const CompletionIndex& index, const std::wstring& shown,
                              wchar_t typed, const std::wstring& textBefore);

// The length of the word that `typed` ends with (0 after a blank), and the
// word before the one that starts at `wordStart` of `lowered` (lower case;
// empty when there is none).
size_t TypedWordLength(const std::wstring& typed);
std::wstring WordBefore(const std::wstring& lowered, size_t wordStart);

}  // namespace parlix
