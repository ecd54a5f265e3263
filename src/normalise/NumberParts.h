// The parts the readings of numbers, money, times and dates share: an
// amount as written, units, ordinal suffixes, am and pm, and where a number
// stands. Internal to normalise/. Any thread; no state.
#pragma once

#include "normalise/Readings.h"

#include <string>

namespace parlix {

// A number as written: digits with thousands commas (2,400) and a decimal
// point (1.5); `consumed` tokens.
struct Amount {
  std::string whole;
  std::string fraction;
  size_t consumed = 0;
};

bool ReadAmount(const TokenView& t, size_t i, Amount& amount);
// Exactly 1, so that its unit is singular.
bool IsOne(const Amount& amount);
std::string AmountWords(const Amount& amount, const SpeechLanguage& language);
// A unit after the number that ends at token `j`, with at most one blank
// between: " kilograms"; `next` is the token after it.
bool UnitAfter(const ReadContext& c, size_t j, bool one, std::string& said, size_t& next);
// "st", "nd", "rd" or "th" when `word` is one of them, else null.
const char* OrdinalSuffixOf(const std::string& word);
// am/pm after a number or time: "am", "pm", "a.m.", "p.m."; the tokens taken.
size_t MeridiemAt(const TokenView& t, size_t j, std::string& said);
// A word after which a four-digit number is a year stands before token i.
bool IsYearWordBefore(const TokenView& t, size_t i);
// The `consumed` tokens from i are a whole of their own: not glued to a word
// or number, not the second half of 25:00 or 1.05.
bool StandsAlone(const ReadContext& c, size_t i, size_t consumed);

}  // namespace parlix
