#include "normalise/NumberWords.h"
#include "normalise/Readings.h"
#include "normalise/SpeechRules.h"

#include <cstring>

namespace parlix {
namespace {

// A number as written: digits with thousands commas (2,400) and a decimal
// point (1.5); `consumed` tokens.
struct Amount {
  std::string whole;
  std::string fraction;
  size_t consumed = 0;
};

bool ReadAmount(const TokenView& t, size_t i, Amount& amount) {
  if (!t.IsNumber(i)) return false;
  amount = Amount();
  amount.whole = t.at(i)->text;
  size_t j = i + 1;
  // Thousands groups: a first group of 1 to 3 digits, then ",ddd".
  if (amount.whole.size() <= 3) {
    while (t.IsMark(j, ",") && t.IsNumber(j + 1) && t.at(j + 1)->text.size() == 3 &&
           !t.IsNumber(j + 2)) {
      amount.whole += t.at(j + 1)->text;
      j += 2;
    }
  }
  if (t.IsMark(j, ".") && t.IsNumber(j + 1) && !(t.IsMark(j + 2, ".") && t.IsNumber(j + 3))) {
    amount.fraction = t.at(j + 1)->text;
    j += 2;
  }
  amount.consumed = j - i;
  return true;
}

bool IsOne(const Amount& amount) {
  return amount.fraction.empty() && amount.whole.find_first_not_of('0') != std::string::npos &&
         NumberValue(amount.whole) == 1;
}

std::string AmountWords(const Amount& amount, const SpeechLanguage& language) {
  return DecimalWords(amount.whole, amount.fraction, language.britishAnd);
}

bool Matches(const std::string& source, size_t at, const char* written) {
  return source.compare(at, std::strlen(written), written) == 0;
}

bool IsAlnumByte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80;
}

// The unit written at byte `at` (longest first), standing alone after it.
const rules::Unit* UnitAt(const std::string& source, size_t at, size_t& length) {
  const rules::Unit* best = nullptr;
  length = 0;
  for (size_t u = 0; u < rules::kUnitCount; ++u) {
    const rules::Unit& unit = rules::kUnits[u];
    const size_t size = std::strlen(unit.written);
    if (size <= length || !Matches(source, at, unit.written)) continue;
    if (at + size < source.size() && IsAlnumByte(source[at + size]) &&
        static_cast<unsigned char>(source[at + size - 1]) != 0xB0) {
      continue;
    }
    best = &unit;
    length = size;
  }
  return best;
}

// The token index where byte `end` begins (or the end of the tokens).
size_t TokenAtByte(const TokenView& t, size_t from, size_t end) {
  size_t j = from;
  while (j < t.size() && t.at(j)->begin < end) ++j;
  return j;
}

// A unit after the number that ends at token `j`, with at most one blank
// between: " kilograms"; `next` is the token after it.
bool UnitAfter(const ReadContext& c, size_t j, bool one, std::string& said, size_t& next) {
  size_t k = c.tokens.IsBlank(j) ? j + 1 : j;
  const Token* token = c.tokens.at(k);
  if (token == nullptr || token->kind == TokenKind::kSpace || token->kind == TokenKind::kNumber) {
    return false;
  }
  size_t length = 0;
  const rules::Unit* unit = UnitAt(c.source, token->begin, length);
  if (unit == nullptr) return false;
  // "x" only glued to its number (2x), never as a word after a blank.
  if (std::strcmp(unit->written, "x") == 0 && k != j) return false;
  said = one ? unit->one : unit->many;
  next = TokenAtByte(c.tokens, k, token->begin + length);
  return true;
}

const char* OrdinalSuffixOf(const std::string& word) {
  static const char* const kSuffixes[] = {"st", "nd", "rd", "th"};
  for (const char* suffix : kSuffixes) {
    if (EqualsIgnoringCase(word, suffix)) return suffix;
  }
  return nullptr;
}

// am/pm after a number or time: "am", "pm", "a.m.", "p.m."; the tokens taken.
size_t MeridiemAt(const TokenView& t, size_t j, std::string& said) {
  size_t k = t.IsBlank(j) ? j + 1 : j;
  if (t.IsWordLike(k, "am") || t.IsWordLike(k, "pm")) {
    if (!t.EndsHere(k + 1)) return 0;
    said = (t.at(k)->text[0] | 0x20) == 'a' ? "ay em" : "pee em";
    return k + 1 - j;
  }
  if ((t.IsWordLike(k, "a") || t.IsWordLike(k, "p")) && t.IsMark(k + 1, ".") &&
      t.IsWordLike(k + 2, "m") && t.IsMark(k + 3, ".")) {
    said = (t.at(k)->text[0] | 0x20) == 'a' ? "ay em" : "pee em";
    return k + 4 - j;
  }
  return 0;
}

// "oh five", "thirty", "o'clock"
std::string MinuteWords(unsigned long hour, unsigned long minute, bool meridiem) {
  if (minute == 0) {
    if (meridiem) return std::string();
    return hour > 12 ? "hundred" : "o'clock";
  }
  if (minute < 10) return std::string("oh ") + rules::kOnes[minute];
  return CardinalWords(minute);
}

std::string DayMonthWords(unsigned long day, int month, const SpeechLanguage& language) {
  if (language.dayFirst) {
    return "the " + OrdinalWords(day) + " of " + rules::kMonths[month];
  }
  return std::string(rules::kMonths[month]) + " " + OrdinalWords(day);
}

std::string TwoDigitYear(const std::string& digits) {
  const unsigned long value = NumberValue(digits);
  if (value < 10) return std::string("oh ") + rules::kOnes[value];
  return CardinalWords(value);
}

bool IsYearWordBefore(const TokenView& t, size_t i) {
  const size_t before = t.Previous(i);
  if (before == i || !t.IsWord(before)) return false;
  for (size_t k = 0; k < rules::kYearWordCount; ++k) {
    if (t.IsWordLike(before, rules::kYearWords[k])) return true;
  }
  return false;
}

// A digit word (number, PIN, call...) before token i, with at most two
// little words (is, me, on...) and marks (: #) between.
bool DigitWordBefore(const TokenView& t, size_t i) {
  size_t k = i;
  for (int steps = 0; steps < 6 && k > 0; ++steps) {
    --k;
    const Token* token = t.at(k);
    if (token->kind == TokenKind::kSpace) {
      if (token->text.find('\n') != std::string::npos) return false;
      continue;
    }
    if (token->kind == TokenKind::kMark) {
      if (token->text == ":" || token->text == "#" || token->text == "." ||
          token->text == ",") {
        continue;
      }
      return false;
    }
    if (token->kind != TokenKind::kWord) return false;
    for (size_t w = 0; w < rules::kDigitWordCount; ++w) {
      if (EqualsIgnoringCase(token->text, rules::kDigitWords[w])) return true;
    }
    bool filler = false;
    for (size_t f = 0; f < rules::kDigitFillerCount; ++f) {
      if (EqualsIgnoringCase(token->text, rules::kDigitFillers[f])) filler = true;
    }
    if (!filler) return false;
  }
  return false;
}

// Digit groups as a person reads a phone number: "five five five, zero one
// nine nine". `spoken` false gives spaced digits for another language's
// voice to read ("5 5 5, 0 1 9 9").
void AppendGroup(std::string& out, const std::string& digits, bool spoken) {
  if (!out.empty()) out += ", ";
  if (spoken) {
    out += DigitWords(digits);
    return;
  }
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0) out += ' ';
    out += digits[i];
  }
}

constexpr size_t kMostGroups = 8;

// Digit groups from token i: an optional "+" or "(area)", then numbers
// joined by "-", "." or single blanks. `groups` receives their digits.
size_t CollectGroups(const TokenView& t, size_t i, std::vector<std::string>& groups,
                     bool& plus, bool& bracket, bool& dotsOnly) {
  size_t j = i;
  plus = t.IsMark(j, "+") && t.IsNumber(j + 1);
  if (plus) ++j;
  bracket = t.IsMark(j, "(") && t.IsNumber(j + 1) && t.IsMark(j + 2, ")");
  if (bracket) {
    groups.push_back(t.at(j + 1)->text);
    j += 3;
    if (t.IsBlank(j) && t.IsNumber(j + 1)) ++j;
    if (t.IsMark(j, "-") && t.IsNumber(j + 1)) ++j;
  }
  if (!t.IsNumber(j)) return 0;
  groups.push_back(t.at(j)->text);
  ++j;
  dotsOnly = true;
  bool any = false;
  // No phone number has more groups; the bound keeps a long run of numbers
  // from being walked again at each of them.
  while (groups.size() < kMostGroups) {
    const Token* sep = t.at(j);
    if (sep == nullptr || !t.IsNumber(j + 1)) break;
    const bool blank = t.IsBlank(j) && sep->text == " ";
    if (!(blank || sep->text == "-" || sep->text == ".")) break;
    if (sep->text != ".") dotsOnly = false;
    any = true;
    groups.push_back(t.at(j + 1)->text);
    j += 2;
  }
  if (!any) dotsOnly = false;
  return j - i;
}

size_t TotalDigits(const std::vector<std::string>& groups) {
  size_t total = 0;
  for (const std::string& group : groups) total += group.size();
  return total;
}

bool StandsAlone(const ReadContext& c, size_t i, size_t consumed) {
  if (i > 0 && (c.tokens.IsWord(i - 1) || c.tokens.IsNumber(i - 1))) return false;
  // Not the second half of 25:00 or 1.05.
  if (i > 1 && c.tokens.IsNumber(i - 2) &&
      (c.tokens.IsMark(i - 1, ":") || c.tokens.IsMark(i - 1, ".") || c.tokens.IsMark(i - 1, ","))) {
    return false;
  }
  return c.tokens.EndsHere(i + consumed) &&
         !(c.tokens.IsMark(i + consumed, ".") && c.tokens.IsNumber(i + consumed + 1)) &&
         !(c.tokens.IsMark(i + consumed, ",") && c.tokens.IsNumber(i + consumed + 1));
}

// Phone numbers and other digit strings: true with the groups to say.
bool DigitGroupsAt(const ReadContext& c, size_t i, bool english, Reading& reading,
                   std::string& said) {
  std::vector<std::string> groups;
  bool plus = false, bracket = false, dotsOnly = false;
  const size_t consumed = CollectGroups(c.tokens, i, groups, plus, bracket, dotsOnly);
  if (consumed == 0 || !StandsAlone(c, i, consumed)) return false;
  const size_t total = TotalDigits(groups);
  // 03.11.1958 is a date in every language.
  if (groups.size() == 3 && !plus && !bracket && groups[0].size() <= 2 && groups[1].size() <= 2 &&
      (groups[2].size() == 4 || groups[2].size() == 2)) {
    return false;
  }
  bool phone = false;
  if (plus || bracket) {
    phone = total >= 5;
  } else if (groups.size() >= 2) {
    bool wide = true;
    for (const std::string& g : groups) wide = wide && g.size() >= 2;
    phone = wide && total >= 7 && (!dotsOnly || groups.size() >= 3);
  } else {
    const std::string& only = groups[0];
    phone = only.size() >= 7 || (only.size() >= 2 && only[0] == '0');
    if (english && !phone) {
      for (size_t k = 0; k < rules::kDigitNumberCount; ++k) {
        if (only == rules::kDigitNumbers[k]) phone = true;
      }
      if (only.size() >= 3 && DigitWordBefore(c.tokens, i)) phone = true;
    }
  }
  if (!phone || groups.size() >= kMostGroups) return false;
  said = plus ? (english ? "plus" : "+") : "";
  std::string digits;
  for (const std::string& g : groups) AppendGroup(digits, g, english);
  if (!said.empty()) said += ' ';
  said += digits;
  reading.consumed = consumed;
  return true;
}

}  // namespace

bool ReadDigitString(const ReadContext& c, size_t i, Reading& reading) {
  return DigitGroupsAt(c, i, true, reading, reading.said);
}

bool ReadDigitsForAnyLanguage(const ReadContext& c, size_t i, Reading& reading) {
  return DigitGroupsAt(c, i, false, reading, reading.said);
}

bool ReadMoney(const ReadContext& c, size_t i, Reading& reading) {
  const TokenView& t = c.tokens;
  const Token* token = t.at(i);
  // A sign before the amount: $12.49, £120, €15, $3 million.
  for (size_t k = 0; k < rules::kCurrencyCount; ++k) {
    const rules::Currency& money = rules::kCurrencies[k];
    if (!money.before || token->text != money.written) continue;
    Amount amount;
    if (!ReadAmount(t, i + 1, amount)) return false;
    size_t j = i + 1 + amount.consumed;
    std::string scale;
    if (t.IsBlank(j) && (t.IsWordLike(j + 1, "million") || t.IsWordLike(j + 1, "billion") ||
                         t.IsWordLike(j + 1, "thousand"))) {
      scale = t.at(j + 1)->text;
      j += 2;
    } else if (t.IsWordLike(j, "m") || t.IsWordLike(j, "k") || t.IsWordLike(j, "bn")) {
      const char first = static_cast<char>(t.at(j)->text[0] | 0x20);
      scale = first == 'k' ? "thousand" : first == 'b' ? "billion" : "million";
      ++j;
    }
    if (!t.EndsHere(j)) return false;
    std::string said;
    if (!scale.empty()) {
      said = AmountWords(amount, c.language) + " " + scale + " " + money.many;
    } else {
      const bool cents = amount.fraction.size() <= 2 && !amount.fraction.empty() &&
                         money.minorMany[0] != '\0';
      const bool noWhole = NumberValue(amount.whole) == 0;
      if (!amount.fraction.empty() && !cents) {
        said = AmountWords(amount, c.language) + " " + money.many;
      } else {
        if (!noWhole || !cents) {
          said = CardinalWords(amount.whole, c.language.britishAnd) + " " +
                 (NumberValue(amount.whole) == 1 ? money.one : money.many);
        }
        if (cents) {
          std::string minor = amount.fraction;
          if (minor.size() == 1) minor += '0';
          const unsigned long value = NumberValue(minor);
          if (value != 0) {
            if (!said.empty()) said += " and ";
            said += CardinalWords(value) + " " + (value == 1 ? money.minorOne : money.minorMany);
          } else if (said.empty()) {
            said = std::string("zero ") + money.many;
          }
        }
      }
    }
    reading.consumed = j - i;
    reading.said = said;
    return true;
  }
  if (!t.IsNumber(i) || (i > 0 && (t.IsWord(i - 1) || t.IsNumber(i - 1)))) return false;
  Amount amount;
  ReadAmount(t, i, amount);
  size_t j = i + amount.consumed;
  // A minor unit glued to the amount: 5p, 50c.
  if (amount.fraction.empty() && t.IsWord(j) && t.EndsHere(j + 1)) {
    for (size_t k = 0; k < rules::kMinorCurrencyCount; ++k) {
      const rules::Currency& minor = rules::kMinorCurrencies[k];
      if (t.at(j)->text != minor.written) continue;
      reading.consumed = j + 1 - i;
      reading.said = CardinalWords(amount.whole) + " " + (IsOne(amount) ? minor.one : minor.many);
      return true;
    }
  }
  // A code after the amount: 30 EUR.
  const size_t code = t.IsBlank(j) ? j + 1 : j;
  for (size_t k = 0; k < rules::kCurrencyCount; ++k) {
    const rules::Currency& money = rules::kCurrencies[k];
    if (money.before || !t.IsWord(code) || t.at(code)->text != money.written ||
        !t.EndsHere(code + 1)) {
      continue;
    }
    reading.consumed = code + 1 - i;
    reading.said = AmountWords(amount, c.language) + " " + (IsOne(amount) ? money.one : money.many);
    return true;
  }
  return false;
}

bool ReadTime(const ReadContext& c, size_t i, Reading& reading) {
  const TokenView& t = c.tokens;
  if (!t.IsNumber(i) || t.at(i)->text.size() > 2 || (i > 0 && (t.IsWord(i - 1) || t.IsNumber(i - 1)))) {
    return false;
  }
  const unsigned long hour = NumberValue(t.at(i)->text);
  std::string meridiem;
  if (t.IsMark(i + 1, ":") && t.IsNumber(i + 2) && t.at(i + 2)->text.size() == 2 &&
      !t.IsMark(i + 3, ":") && !(t.IsMark(i + 3, ".") && t.IsNumber(i + 4))) {
    const unsigned long minute = NumberValue(t.at(i + 2)->text);
    if (hour > 23 || minute > 59) return false;
    size_t j = i + 3;
    const size_t taken = hour >= 1 && hour <= 12 ? MeridiemAt(t, j, meridiem) : 0;
    j += taken;
    if (!t.EndsHere(j)) return false;
    std::string said = CardinalWords(hour);
    const std::string minutes = MinuteWords(hour, minute, taken != 0);
    if (!minutes.empty()) said += " " + minutes;
    if (taken != 0) said += " " + meridiem;
    reading.consumed = j - i;
    reading.said = said;
    return true;
  }
  if (hour < 1 || hour > 12) return false;
  const size_t taken = MeridiemAt(t, i + 1, meridiem);
  if (taken == 0) return false;
  reading.consumed = 1 + taken;
  reading.said = CardinalWords(hour) + " " + meridiem;
  return true;
}

int MonthAt(const ReadContext& c, size_t i, size_t& consumed) {
  const TokenView& t = c.tokens;
  if (!t.IsWord(i)) return -1;
  for (size_t k = 0; k < rules::kDateWordCount; ++k) {
    const rules::DateWord& word = rules::kDateWords[k];
    if (word.month < 0 || t.at(i)->text != word.written) continue;
    consumed = t.IsMark(i + 1, ".") ? 2 : 1;
    return word.month;
  }
  return -1;
}

namespace {

// Day, month and year numbers (3/12/2027, 03.11.1958, 2027-03-12).
bool ReadNumericDate(const ReadContext& c, size_t i, Reading& reading) {
  const TokenView& t = c.tokens;
  if (!t.IsNumber(i) || !t.IsKind(i + 1, TokenKind::kMark) || !t.IsNumber(i + 2) ||
      !t.IsNumber(i + 4) || !t.IsMark(i + 3, t.at(i + 1)->text.c_str())) {
    return false;
  }
  const std::string& sep = t.at(i + 1)->text;
  if (sep != "/" && sep != "." && sep != "-") return false;
  if (!StandsAlone(c, i, 5) || t.IsMark(i + 5, sep.c_str())) return false;
  const std::string& a = t.at(i)->text;
  const std::string& b = t.at(i + 2)->text;
  const std::string& y = t.at(i + 4)->text;
  unsigned long day, month;
  std::string yearSaid;
  if (a.size() == 4 && b.size() <= 2 && y.size() <= 2) {  // 2027-03-12
    month = NumberValue(b);
    day = NumberValue(y);
    yearSaid = YearWords(NumberValue(a));
  } else if (a.size() <= 2 && b.size() <= 2 && (y.size() == 4 || y.size() == 2)) {
    unsigned long first = NumberValue(a), second = NumberValue(b);
    day = c.language.dayFirst ? first : second;
    month = c.language.dayFirst ? second : first;
    if (month > 12 && day <= 12) std::swap(day, month);
    yearSaid = y.size() == 4 ? YearWords(NumberValue(y)) : TwoDigitYear(y);
  } else {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  reading.consumed = 5;
  reading.said = DayMonthWords(day, static_cast<int>(month - 1), c.language) + ", " + yearSaid;
  return true;
}

// A year after a month or a day: ", 2027" or " 2027"; the tokens taken.
size_t YearAfter(const TokenView& t, size_t j, std::string& said) {
  size_t k = j;
  if (t.IsMark(k, ",")) ++k;
  if (t.IsBlank(k)) ++k;
  if (!t.IsNumber(k) || t.at(k)->text.size() != 4 || !t.EndsHere(k + 1) ||
      t.IsMark(k + 1, ":")) {
    return 0;
  }
  said = YearWords(NumberValue(t.at(k)->text));
  return k + 1 - j;
}

// A day with an optional ordinal suffix; the tokens taken.
size_t DayAt(const TokenView& t, size_t i, unsigned long& day) {
  if (!t.IsNumber(i) || t.at(i)->text.size() > 2) return 0;
  day = NumberValue(t.at(i)->text);
  if (day < 1 || day > 31) return 0;
  size_t j = i + 1;
  if (t.IsWord(j) && OrdinalSuffixOf(t.at(j)->text) != nullptr) ++j;
  if (!t.EndsHere(j) || t.IsMark(j, ":") || (t.IsMark(j, ".") && t.IsNumber(j + 1))) return 0;
  return j - i;
}

}  // namespace

bool ReadDate(const ReadContext& c, size_t i, Reading& reading) {
  const TokenView& t = c.tokens;
  if (ReadNumericDate(c, i, reading)) return true;
  // A range of years: 1999-2000.
  if (t.IsNumber(i) && t.at(i)->text.size() == 4 && (t.IsMark(i + 1, "-") ||
      t.IsMark(i + 1, "\xE2\x80\x93")) && t.IsNumber(i + 2) && t.at(i + 2)->text.size() == 4 &&
      StandsAlone(c, i, 3)) {
    const unsigned long from = NumberValue(t.at(i)->text), to = NumberValue(t.at(i + 2)->text);
    if (from >= 1000 && to > from && to <= 2199) {
      reading.consumed = 3;
      reading.said = YearWords(from) + " to " + YearWords(to);
      return true;
    }
  }
  size_t monthTaken = 0;
  const int month = MonthAt(c, i, monthTaken);
  if (month >= 0 && (i == 0 || !t.IsWord(i - 1))) {
    // January 5th, 2027 / Sept 30 / March 2027
    size_t j = i + monthTaken;
    if (!t.IsBlank(j)) return false;
    unsigned long day = 0;
    std::string year;
    if (const size_t dayTaken = DayAt(t, j + 1, day)) {
      j += 1 + dayTaken;
      std::string said = std::string(rules::kMonths[month]) + " " + OrdinalWords(day);
      if (const size_t yearTaken = YearAfter(t, j, year)) {
        said += ", " + year;
        j += yearTaken;
      }
      reading.consumed = j - i;
      reading.said = said;
      return true;
    }
    if (const size_t yearTaken = YearAfter(t, j, year)) {
      reading.consumed = j + yearTaken - i;
      reading.said = std::string(rules::kMonths[month]) + " " + year;
      return true;
    }
    return false;
  }
  // 5th of January, 5 Jan 2027
  unsigned long day = 0;
  if (i > 0 && (t.IsWord(i - 1) || t.IsNumber(i - 1))) return false;
  const size_t dayTaken = DayAt(t, i, day);
  if (dayTaken == 0) return false;
  size_t j = i + dayTaken;
  if (!t.IsBlank(j)) return false;
  ++j;
  if (t.IsWordLike(j, "of") && t.IsBlank(j + 1)) j += 2;
  const int after = MonthAt(c, j, monthTaken);
  if (after < 0) return false;
  j += monthTaken;
  if (!t.EndsHere(j)) return false;
  // "the 21st of December" has its article already.
  const size_t before = t.Previous(i);
  const bool article = before != i && t.IsWordLike(before, "the");
  std::string said = (article ? "" : "the ") + OrdinalWords(day) + " of " + rules::kMonths[after];
  std::string year;
  if (const size_t yearTaken = YearAfter(t, j, year)) {
    said += ", " + year;
    j += yearTaken;
  }
  reading.consumed = j - i;
  reading.said = said;
  return true;
}

bool ReadNumber(const ReadContext& c, size_t i, Reading& reading) {
  const TokenView& t = c.tokens;
  std::string prefix;
  size_t start = i;
  // #5 "number five"; -5 "minus five"; ~5 "about five".
  if (t.IsMark(i, "#") && t.IsNumber(i + 1)) {
    const std::string& digits = t.at(i + 1)->text;
    reading.consumed = 2;
    reading.said = "number " + (digits.size() >= 3 ? DigitWords(digits) : CardinalWords(digits));
    return true;
  }
  if ((t.IsMark(i, "-") || t.IsMark(i, "\xE2\x88\x92")) && t.IsNumber(i + 1) &&
      (i == 0 || t.IsSpace(i - 1) || t.IsMark(i - 1, "("))) {
    prefix = "minus ";
    start = i + 1;
  } else if (t.IsMark(i, "~") && t.IsNumber(i + 1)) {
    prefix = "about ";
    start = i + 1;
  }
  if (!t.IsNumber(start) || (start > 0 && start == i && (t.IsWord(i - 1) || t.IsNumber(i - 1)))) {
    return false;
  }
  Amount amount;
  ReadAmount(t, start, amount);
  size_t j = start + amount.consumed;
  const bool integer = amount.fraction.empty();
  std::string said;
  std::string unit;
  size_t next = 0;
  if (integer && t.IsWord(j) && OrdinalSuffixOf(t.at(j)->text) != nullptr && t.EndsHere(j + 1)) {
    said = OrdinalWords(NumberValue(amount.whole), c.language.britishAnd);
    j += 1;
  } else if (integer && t.IsWordLike(j, "s") && t.EndsHere(j + 1) &&
             (amount.whole.size() == 4 || amount.whole.size() == 2) &&
             amount.whole.back() == '0') {
    // The 1990s, the 80s.
    const unsigned long value = NumberValue(amount.whole);
    said = amount.whole.size() == 4 ? YearWords(value) : CardinalWords(value);
    if (said.size() >= 1 && said.back() == 'y') {
      said = said.substr(0, said.size() - 1) + "ies";
    } else {
      said += "s";
    }
    j += 1;
  } else if (t.IsMark(j, "%") || (t.IsBlank(j) && t.IsMark(j + 1, "%"))) {
    said = AmountWords(amount, c.language) + " percent";
    j += t.IsMark(j, "%") ? 1 : 2;
  } else if (integer && t.IsMark(j, "/") && t.IsNumber(j + 1) && t.EndsHere(j + 2) &&
             !t.IsMark(j + 2, "/")) {
    const unsigned long top = NumberValue(amount.whole), bottom = NumberValue(t.at(j + 1)->text);
    const rules::Denominator* denominator = nullptr;
    for (size_t k = 0; k < rules::kDenominatorCount; ++k) {
      if (static_cast<unsigned long>(rules::kDenominators[k].value) == bottom) {
        denominator = &rules::kDenominators[k];
      }
    }
    if (denominator == nullptr || top == 0 || top >= bottom) return false;
    said = CardinalWords(top) + " " + (top == 1 ? denominator->one : denominator->many);
    j += 2;
  } else if (integer && amount.whole.size() <= 4 &&
             (t.IsMark(j, "-") || t.IsMark(j, "\xE2\x80\x93")) && t.IsNumber(j + 1) &&
             t.at(j + 1)->text.size() <= 4 && !t.IsMark(j + 2, "-") &&
             !t.IsMark(j + 2, ".") && !t.IsWord(j + 2)) {
    // 2-3 weeks, 9-5, 5-10 mg.
    const std::string& to = t.at(j + 1)->text;
    said = CardinalWords(amount.whole, c.language.britishAnd) + " to " +
           CardinalWords(to, c.language.britishAnd);
    j += 2;
    if (UnitAfter(c, j, false, unit, next)) {
      said += " " + unit;
      j = next;
    }
  } else if (UnitAfter(c, j, IsOne(amount), unit, next)) {
    said = AmountWords(amount, c.language) + " " + unit;
    j = next;
  } else if (integer && amount.whole.size() == 4 && prefix.empty() && amount.consumed == 1 &&
             NumberValue(amount.whole) >= 1100 && NumberValue(amount.whole) <= 2099 &&
             IsYearWordBefore(t, start)) {
    said = YearWords(NumberValue(amount.whole));
  } else if (!integer || amount.consumed > 1 || !prefix.empty()) {
    said = AmountWords(amount, c.language);
  } else {
    return false;  // a plain number, which espeak-ng reads well
  }
  if (!t.EndsHere(j)) return false;
  reading.consumed = j - i;
  reading.said = prefix + said;
  return true;
}

}  // namespace parlix
