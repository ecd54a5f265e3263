// The text handed to the speech library, written as a person would say it:
// phone and other digit strings digit by digit, times, dates, money,
// numbers with units, abbreviations, the shorthand of typed messages,
// symbols, e-mail and web addresses and codes of letters and digits, for
// English voices; for other languages only digit strings are split, so that
// the voice reads single digits in its own language. The rules are the
// tables of normalise/SpeechRules.cpp. Any thread; no state.
#pragma once

#include <string>

namespace parlix {

struct SpeechLanguage {
  bool english = true;    // the full set of readings
  bool dayFirst = false;  // 3/12/2027 is the 3rd of December (en_GB, en_AU, ...)
  bool britishAnd = false;  // "one hundred and twenty"
};

// The language of a code such as "en_US", "en-gb", "en", "de_DE", "fr-fr";
// an empty or unknown code counts as American English.
SpeechLanguage LanguageFromCode(const std::string& code);

// `text` (UTF-8, as the pronunciations left it) as it is to be said. Bytes
// that are not ASCII pass unchanged, so any script and even broken UTF-8
// come through; the time taken grows with the length of the text alone.
std::string NormaliseForSpeech(const std::string& text, const SpeechLanguage& language);

}  // namespace parlix
