// The rules of how written things are said, as data: number words, ordinals,
// months and weekdays, units, currencies, abbreviations, the shorthand of
// typed messages, the words after which a number is read digit by digit, and
// the names of letters. Everything a reader may want to extend stands in
// SpeechRules.cpp; the code of the normaliser only looks these tables up.
// Any thread; constant data.
#pragma once

#include <cstddef>

namespace parlix {
namespace rules {

// The words of 0 to 19 and of the tens (index 2 to 9); the ordinals of the
// same; the scale words of thousands (index 1 thousand, 2 million, ...).
extern const char* const kOnes[20];
extern const char* const kTens[10];
extern const char* const kOrdinalOnes[20];
extern const char* const kOrdinalTens[10];
extern const char* const kScales[6];
constexpr size_t kScaleCount = 6;

// The names of the months (index 0 January) and weekdays (index 0 Monday).
extern const char* const kMonths[12];

// One abbreviation or short form and what is said for it. `written` is
// compared with case ignored unless `exactCase`. Without `dotOptional` it
// is taken only with a following "." (approx., etc.); with it, with or
// without one. A dot that follows is taken away with the abbreviation.
struct Abbreviation {
  const char* written;
  const char* said;
  bool exactCase;
  bool dotOptional;
};

// Month and weekday abbreviations; `month` is the index into kMonths, or -1
// for a weekday. `alone` allows the expansion without a number or dot next to
// it (Jan, Mar, Sun, Sat and Wed are also names and words).
struct DateWord {
  const char* written;
  int month;
  const char* said;
  bool alone;
};
extern const DateWord kDateWords[];
extern const size_t kDateWordCount;

// Titles before a name (Dr. Smith), said the same with or without the dot.
extern const Abbreviation kTitles[];
extern const size_t kTitleCount;

// Words of addresses after a name or number (Baker St., Elm Rd.).
extern const Abbreviation kAddressWords[];
extern const size_t kAddressWordCount;

// The shorthand of typed messages and common Latin abbreviations.
extern const Abbreviation kShorthand[];
extern const size_t kShorthandCount;

// A unit after a number: the singular (after exactly 1) and the plural.
// `written` is compared exactly (mm is not Mm; °C is two characters).
struct Unit {
  const char* written;
  const char* one;
  const char* many;
};
extern const Unit kUnits[];
extern const size_t kUnitCount;

// A currency: the sign or code written, and its major and minor unit words.
struct Currency {
  const char* written;  // "$", "£", "€", "¥", or a code such as "USD"
  bool before;          // written before the amount (a sign), else after (a code)
  const char* one;
  const char* many;
  const char* minorOne;
  const char* minorMany;
};
extern const Currency kCurrencies[];
extern const size_t kCurrencyCount;

// Minor units written after the amount with no space: 5p, 50c.
extern const Currency kMinorCurrencies[];
extern const size_t kMinorCurrencyCount;

// Words after which a number is read digit by digit (number, phone, PIN...),
// and the little words that may stand between them and the number.
extern const char* const kDigitWords[];
extern const size_t kDigitWordCount;
extern const char* const kDigitFillers[];
extern const size_t kDigitFillerCount;

// Numbers read digit by digit wherever they stand (emergency numbers).
extern const char* const kDigitNumbers[];
extern const size_t kDigitNumberCount;

// Words after which a four-digit number is a year (in, since, born...).
extern const char* const kYearWords[];
extern const size_t kYearWordCount;

// Symbols said as words when they stand between words or numbers.
struct Symbol {
  const char* written;
  const char* said;
};
extern const Symbol kSymbols[];
extern const size_t kSymbolCount;

// What is said for the parts of e-mail and web addresses.
extern const Symbol kAddressSymbols[];
extern const size_t kAddressSymbolCount;

// How a capital letter is said where espeak-ng would take it for a word
// ("A" as the article; "ay" it reads as "eye", "eigh" as the letter) or
// says unclearly (a lone "P" is heard as "K"); other letters are handed on as
// capitals, which it reads as letters.
extern const Symbol kLetterNames[];
extern const size_t kLetterNameCount;

// Fractions said with their own words: 1/2 "one half", 3/4 "three quarters".
struct Denominator {
  int value;
  const char* one;
  const char* many;
};
extern const Denominator kDenominators[];
extern const size_t kDenominatorCount;

}  // namespace rules
}  // namespace parlix
