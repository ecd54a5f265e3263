// The ranking of the row of predicted words: every candidate scored by how
// likely it is to come next, mixing what one wrote after the same two
// words, after the same word and at the start of a text, how often one
// writes it at all, and the start list's pairs and words. Each level is
// trusted by how much it has seen against how many different words it has
// seen (so a word that followed once among many is no certainty), and what
// it has not seen is left to the level below. Any thread; no state.
#pragma once

#include "words/Completion.h"

#include <cstddef>
#include <string>
#include <vector>

namespace parlix {

struct RankedWord {
  std::wstring key;   // lower case
  std::wstring word;  // as last written (one's own), else as listed
  double score = 0;
};

// What is known of the place of the word being typed: the two words before
// it (lower case, either may be empty) and whether it is the first word of
// the text.
struct WordContext {
  std::wstring before;
  std::wstring previous;
  bool textStart = false;
};

// Up to `limit` words that begin with `prefix` (lower case) and are longer
// than it and at least kMinPredictedWordLength long, the likeliest first;
// of equal scores the more recently written. The next word after a word
// (an empty prefix) is always one that followed it, in one's own pairs or
// the start list's.
// `scoreSum`, when given, gets the sum of the scores of all candidates.
std::vector<RankedWord> RankWords(const CompletionIndex& index, const WordContext& context,
                                  const std::wstring& prefix, size_t limit,
                                  double* scoreSum = nullptr);

}  // namespace parlix
