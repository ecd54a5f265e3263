// The kinds of things the normaliser reads: each looks at the tokens from
// one place and, when its kind stands there, says how many tokens it takes
// and what is said for them. Internal to normalise/. Any thread; no state.
#pragma once

#include "normalise/Normaliser.h"
#include "normalise/Tokens.h"

#include <string>

namespace parlix {

struct Reading {
  size_t consumed = 0;  // tokens taken
  std::string said;
};

struct ReadContext {
  const TokenView& tokens;
  const std::string& source;
  const SpeechLanguage& language;
};

using ReadRule = bool (*)(const ReadContext& context, size_t i, Reading& reading);

// normalise/NumberReadings.cpp
bool ReadMoney(const ReadContext& context, size_t i, Reading& reading);
bool ReadTime(const ReadContext& context, size_t i, Reading& reading);
bool ReadDate(const ReadContext& context, size_t i, Reading& reading);
bool ReadDigitString(const ReadContext& context, size_t i, Reading& reading);
bool ReadNumber(const ReadContext& context, size_t i, Reading& reading);
// Digit strings alone, said as spaced digits for a voice of another language.
bool ReadDigitsForAnyLanguage(const ReadContext& context, size_t i, Reading& reading);

// normalise/WordReadings.cpp
bool ReadAddress(const ReadContext& context, size_t i, Reading& reading);
bool ReadCode(const ReadContext& context, size_t i, Reading& reading);
bool ReadAbbreviation(const ReadContext& context, size_t i, Reading& reading);
bool ReadSymbol(const ReadContext& context, size_t i, Reading& reading);

// A code's letters one by one (the names of letters espeak-ng would take for
// words) and its digits one by one.
std::string SpellCode(const std::string& text);
// The month at token i (a name or its abbreviation, with an optional dot):
// its index, and the tokens it takes; -1 when none.
int MonthAt(const ReadContext& context, size_t i, size_t& consumed);

}  // namespace parlix
