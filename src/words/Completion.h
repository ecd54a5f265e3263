// Completion from one's own words: what to offer after the caret while a
// text is typed. Pure functions over a prepared index, shared by the input
// box and the keystroke benchmark. Any thread; no state.
#pragma once

#include "words/LearnedWords.h"

#include <cstdint>
#include <string>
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
};

// The words and texts of `learned` (may be null: nothing learned) and of the
// quick texts. A quick text's words count once each, below any learned use;
// its text comes after every learned text.
CompletionIndex BuildCompletionIndex(const LearnedWords* learned,
                                     const std::vector<std::wstring>& quickTexts);

// The offer for `typed`, the text before the caret with LF line breaks, or
// empty for none:
// - the rest of the most recent earlier text that `typed` begins, once a
//   first word and the first letter of another have been typed
//   ("can you h" -> "ear me?");
// - otherwise, from the second letter of a word on, the rest of the most
//   often sent word that begins with it (case ignored; of equal counts the
//   most recent).
std::wstring FindCompletion(const CompletionIndex& index, const std::wstring& typed);

// The offer after `typed` (a character, as WM_CHAR gives it) was typed while
// `shown` was offered (empty: nothing was): when the character is the
// offer's next one (case ignored), the rest of the same offer stays; a
// control character (Enter, Backspace) makes no offer; otherwise
// FindCompletion for `textBefore`, the text now before the caret.
std::wstring OfferAfterTyping(const CompletionIndex& index, const std::wstring& shown,
                              wchar_t typed, const std::wstring& textBefore);

}  // namespace parlix
