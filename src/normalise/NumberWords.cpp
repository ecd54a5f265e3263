/*
 * Spells whole numbers, ordinals, years and decimals in English from the word tables. A value is
 * cut into groups of three digits, UnderThousand words each group and Join sets the blanks between
 * the parts; ordinals, years and decimals build on these. DigitWords serves where digits are said
 * singly. Every function returns a new string, so calls may come in any order.
 */
#include "normalise/NumberWords.h"

#include "normalise/SpeechRules.h"

namespace parlix {
namespace {

void Join(std::string& out, const std::string& words) {
  if (words.empty()) return;
  if (!out.empty()) out += ' ';
  out += words;
}

// 0 < value < 1000.
std::string UnderThousand(uint32_t value, bool britishAnd) {
  std::string out;
  if (value >= 100) {
    out = std::string(rules::kOnes[value / 100]) + " hundred";
    value %= 100;
    if (value != 0 && britishAnd) out += " and";
  }
  // Values below 20 have words of their own; from 20 on, tens and ones are joined by a hyphen, so
  // 58 is "fifty-eight".
  if (value >= 20) {
    std::string tens = rules::kTens[value / 10];
    if (value % 10 != 0) tens += std::string("-") + rules::kOnes[value % 10];
    Join(out, tens);
  } else if (value > 0) {
    Join(out, rules::kOnes[value]);
  }
  return out;
}

}  // namespace

std::string CardinalWords(uint64_t value, bool britishAnd) {
  if (value == 0) return rules::kOnes[0];
  // The lowest group comes first: 2400 is stored as 400, 2 and then read from the top down.
  uint32_t groups[rules::kScaleCount + 1] = {};
  size_t count = 0;
  while (value > 0 && count <= rules::kScaleCount) {
    groups[count++] = static_cast<uint32_t>(value % 1000);
    value /= 1000;
  }
  std::string out;
  for (size_t index = count; index-- > 0;) {
    // An empty group is skipped together with its scale word, so 1000000 is "one million" with no
    // "thousand".
    if (groups[index] == 0) continue;
    // "one thousand and five": British speakers join a last group under 100.
    if (index == 0 && britishAnd && count > 1 && groups[0] < 100) out += " and";
    Join(out, UnderThousand(groups[index], britishAnd));
    if (index > 0) Join(out, rules::kScales[index]);
  }
  return out;
}

std::string CardinalWords(const std::string& digits, bool britishAnd) {
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return rules::kOnes[0];
  // Eighteen digits fill six groups, one for each entry of kScales. Leading zeros are not counted.
  if (digits.size() - first > 18) return DigitWords(digits);
  uint64_t value = 0;
  for (size_t i = first; i < digits.size(); ++i) value = value * 10 + (digits[i] - '0');
  return CardinalWords(value, britishAnd);
}

std::string OrdinalWords(uint64_t value, bool britishAnd) {
  // Only the last two digits take an ordinal form: 121 splits into 100 and 21, "one hundred" and
  // "twenty-first".
  const uint64_t last = value % 100;
  const uint64_t rest = value - last;
  std::string out = rest > 0 ? CardinalWords(rest, britishAnd) : std::string();
  std::string tail;
  if (last == 0) {
    // "one hundredth", "two thousandth": the ordinal suffix on the scale word.
    return out.empty() ? rules::kOrdinalOnes[0] : out + "th";
  }
  if (last < 20) {
    tail = rules::kOrdinalOnes[last];
  } else if (last % 10 == 0) {
    tail = rules::kOrdinalTens[last / 10];
  } else {
    tail = std::string(rules::kTens[last / 10]) + "-" + rules::kOrdinalOnes[last % 10];
  }
  // `rest` is a multiple of 100, so its words do not yet end with a joined last group and the
  // "and" is added here.
  if (!out.empty() && britishAnd) out += " and";
  Join(out, tail);
  return out;
}

std::string YearWords(uint32_t year) {
  if (year < 1000 || year > 9999) return CardinalWords(year);
  const uint32_t century = year / 100;
  const uint32_t rest = year % 100;
  if (year >= 2000 && year < 2010) return CardinalWords(year);
  if (rest == 0) {
    if (century % 10 == 0) return CardinalWords(year);  // 1000, 2000
    return UnderThousand(century, false) + " hundred";
  }
  // 1905 is "nineteen oh five".
  if (rest < 10) return UnderThousand(century, false) + " oh " + rules::kOnes[rest];
  return UnderThousand(century, false) + " " + UnderThousand(rest, false);
}

std::string DigitWords(const std::string& digits) {
  std::string out;
  for (char c : digits) {
    // Characters other than digits are passed over without a word.
    if (c >= '0' && c <= '9') Join(out, rules::kOnes[c - '0']);
  }
  return out;
}

std::string DecimalWords(const std::string& whole, const std::string& fraction, bool britishAnd) {
  // An empty whole part is said as zero, so ".5" becomes "zero point five".
  std::string out = CardinalWords(whole.empty() ? std::string("0") : whole, britishAnd);
  if (fraction.empty()) return out;
  return out + " point " + DigitWords(fraction);
}

}  // namespace parlix
