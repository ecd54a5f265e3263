// Completion from one's own words: what to offer after the caret while a
// text is typed. Pure functions over a prepared index, shared by the input
// box and the keystroke benchmark. Any thread; no state.
#pragma once

#include "words/LearnedWords.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace parlix {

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
  // How often a word followed another in the texts: PairKey(previous, word).
  std::unordered_map<std::wstring, uint32_t> pairs;
};

// The key of `word` after `previous` in CompletionIndex::pairs (both lower case).
std::wstring PairKey(const std::wstring& previous, const std::wstring& word);

// The words and texts of `learned` (may be null: nothing learned) and of the
// quick texts. A quick text's words count once each, below any learned use;
// its text comes after every learned text.
CompletionIndex BuildCompletionIndex(const LearnedWords* learned,
                                     const std::vector<std::wstring>& quickTexts);

// The offer for `typed`, the text before the caret with LF line breaks, or
// empty for none:
// - the rest of the most recent earlier text that `typed` begins, once two
//   letters have been typed and `typed` ends inside a word ("can you h" ->
//   "ear me?"; nothing right after a blank);
// - otherwise, from the second letter of a word on, the rest of the word
//   that begins with it (case ignored) and most often followed the word
//   before it in the texts; then the most often sent; of equal counts the
//   most recent.
std::wstring FindCompletion(const CompletionIndex& index, const std::wstring& typed);

// The offer after `typed` (a character, as WM_CHAR gives it) was typed while
// `shown` was offered (empty: nothing was): when the character is the
// offer's next one (case ignored), the rest of the same offer stays; a
// control character (Enter, Backspace) makes no offer; otherwise
// FindCompletion for `textBefore`, the text now before the caret.
std::wstring OfferAfterTyping(const CompletionIndex& index, const std::wstring& shown,
                              wchar_t typed, const std::wstring& textBefore);

}  // namespace parlix
