// Numbers as English words: cardinals, ordinals, years, decimals and digit by
// digit. Any thread; no state.
#pragma once

#include <cstdint>
#include <string>

namespace parlix {

// 2400 "two thousand four hundred"; with `britishAnd` "one hundred and
// twenty" as British speakers say it. Numbers of more than 18 digits are
// read digit by digit.
std::string CardinalWords(const std::string& digits, bool britishAnd = false);
std::string CardinalWords(uint64_t value, bool britishAnd = false);
// 21 "twenty-first".
std::string OrdinalWords(uint64_t value, bool britishAnd = false);
// 1958 "nineteen fifty-eight", 2005 "two thousand five", 2027 "twenty
// twenty-seven", 1900 "nineteen hundred"; other values as cardinals.
std::string YearWords(uint32_t year);
// "0199" "zero one nine nine".
std::string DigitWords(const std::string& digits);
// The digits after a decimal point, one by one: "point five zero".
std::string DecimalWords(const std::string& whole, const std::string& fraction, bool britishAnd);

}  // namespace parlix
