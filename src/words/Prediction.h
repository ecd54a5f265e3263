// Prediction of the word being typed and of the next one: the inline offer
// of the next word right after a blank, and the row of likely words above
// the input box. Pure functions over the completion index (one's own words
// and pairs first, then the start list); shared by the input box, the row
// and the keystroke benchmark. Any thread; no state.
#pragma once

#include "words/Completion.h"

#include <cstddef>
#include <string>
#include <vector>

namespace parlix {

// The row holds up to this many words.
constexpr size_t kPredictedWordCount = 5;

// Words shorter than this are never predicted: typing them costs no more.
constexpr size_t kMinPredictedWordLength = 2;

// The likeliest next word after `typed` (which must end with a blank after
// a word) and the share of what followed there it was: after the same two
// words in the texts kept, else after the same word in one's own pairs
// (each share counted as if one more, different, word had followed, so that
// one time alone is no certainty), else in the start list's. The first of
// these that knows a follower gives it. Empty word when none does.
struct NextWordGuess {
  std::wstring word;
  double share = 0;
  bool fromStartList = false;
};
NextWordGuess LikeliestNextWord(const CompletionIndex& index, const std::wstring& typed);

// The inline offer right after a blank: the likeliest next word when its
// share reaches the index's least share for its source, otherwise empty.
std::wstring NextWordOffer(const CompletionIndex& index, const std::wstring& typed);

// Up to `limit` words for the row, the likeliest first, each as it would
// stand in the text: the word being typed completed (its typed letters kept
// as typed), or, after a blank or at the start of the text, the next word
// (capitalised at the start of a sentence). Ranked by words/Ranking: what
// followed the previous two words in the texts kept, the previous word in
// one's own pairs (or, for the first word, how one's texts begin), one's
// own words and the start list's pairs and words, mixed by how much each
// has seen. No word twice (case ignored), none shorter than
// kMinPredictedWordLength or no longer than what was typed of it.
std::vector<std::wstring> PredictWords(const CompletionIndex& index, const std::wstring& typed,
                                       size_t limit = kPredictedWordCount);

// The rest of the likeliest word for the word that `typed` ends with, when
// its share of the likely words that begin so reaches `least`; else empty.
std::wstring LikelyWordRest(const CompletionIndex& index, const std::wstring& typed, double least);

// What putting in the row's `word` adds after `typed`: the rest of the word
// being typed and a blank.
std::wstring PredictedWordAddition(const std::wstring& typed, const std::wstring& word);

}  // namespace parlix
