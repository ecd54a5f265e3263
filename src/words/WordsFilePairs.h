// The "Pairs" member of the words file: [{"Previous": ..., "Word": ...,
// "Count": n}, least recent first]. Read as leniently as the words.
// Any thread; no state.
#pragma once

#include "util/Json.h"
#include "words/LearnedWords.h"

namespace parlix {

// Appends the usable pairs of `pairs` to `learned`: entries that are not
// objects, lack a string "Previous" or "Word", have an empty or
// digit-holding word, or lack a positive integer "Count" are skipped; a
// pair listed twice counts once, with both counts.
void ReadPairs(const Json::Value& pairs, LearnedWords& learned);

Json::Value PairsToJson(const LearnedWords& learned);

}  // namespace parlix
