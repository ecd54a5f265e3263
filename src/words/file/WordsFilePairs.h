// The "Pairs" member of the words file: [[previous, word, count], least
// recent first], arrays rather than objects because a file at its bound
// holds 20,000 of them and is written after every text sent. Read as
// leniently as the words. Any thread; no state.
#pragma once

#include "util/Json.h"
#include "words/LearnedWords.h"

namespace parlix {

// Appends the usable pairs of `pairs` to `learned`: entries that are not
// arrays of three, whose first two are not strings or are empty or hold a
// digit, or whose third is not a positive integer are skipped; a pair
// listed twice counts once, with both counts.
void ReadPairs(const Json::Value& pairs, LearnedWords& learned);

Json::Value PairsToJson(const LearnedWords& learned);

}  // namespace parlix
