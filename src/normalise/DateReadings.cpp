/*
 * Recognises times and dates at a token and turns them into English words. ReadTime and ReadDate
 * are entries of the normaliser's rule table: on success they set the words and the number of
 * tokens these replace, and on false the next rule gets the same token. ReadDate tries all-number
 * dates first, then a range of years, then month before day, then day before month. The helpers
 * return how many tokens they took, with 0 for no match, so that positions can be added up step by
 * step.
 */
#include "normalise/NumberParts.h"
#include "normalise/NumberWords.h"
#include "normalise/SpeechRules.h"

#include <utility>

namespace parlix {
namespace {

// "oh five", "thirty", "o'clock"
std::string MinuteWords(unsigned long hour, unsigned long minute, bool meridiem) {
  // A full hour needs no minutes before AM or PM; otherwise 5:00 ends in "o'clock" and 17:00 in
  // "hundred".
  if (minute == 0) {
    if (meridiem) return std::string();
    return hour > 12 ? "hundred" : "o'clock";
  }
  if (minute < 10) return std::string("oh ") + rules::kOnes[minute];
  return CardinalWords(minute);
}

// The month is an index from 0, one less than the written number. Only all-number dates come
// through here; dates with a month name keep the order in which they were written.
std::string DayMonthWords(unsigned long day, int month, const SpeechLanguage& language) {
  if (language.dayFirst) {
    return "the " + OrdinalWords(day) + " of " + rules::kMonths[month];
  }
  return std::string(rules::kMonths[month]) + " " + OrdinalWords(day);
}

// The century is not guessed: "03" starts with "oh" and "58" is said as a plain number.
std::string TwoDigitYear(const std::string& digits) {
  const unsigned long value = NumberValue(digits);
  if (value < 10) return std::string("oh ") + rules::kOnes[value];
  return CardinalWords(value);
}

}  // namespace

bool ReadTime(const ReadContext& c, size_t i, Reading& reading) {
  const TokenView& t = c.tokens;
  if (!t.IsNumber(i) || t.at(i)->text.size() > 2 ||
      (i > 0 && (t.IsWord(i - 1) || t.IsNumber(i - 1)))) {
    return false;
  }
  const unsigned long hour = NumberValue(t.at(i)->text);
  std::string meridiem;
  // Minutes need exactly two digits and nothing that continues the number, so 10:30:15 and 10:30.5
  // are not taken as 10:30.
  if (t.IsMark(i + 1, ":") && t.IsNumber(i + 2) && t.at(i + 2)->text.size() == 2 &&
      !t.IsMark(i + 3, ":") && !(t.IsMark(i + 3, ".") && t.IsNumber(i + 4))) {
    const unsigned long minute = NumberValue(t.at(i + 2)->text);
    if (hour > 23 || minute > 59) return false;
    size_t j = i + 3;
    // AM and PM are looked for only after hours 1 to 12; in "14:30 pm" the time is read and the
    // suffix stays in the text.
    const size_t taken = hour >= 1 && hour <= 12 ? MeridiemAt(t, j, meridiem) : 0;
    j += taken;
    if (!t.EndsHere(j)) return false;
    std::string said = CardinalWords(hour);
    const std::string minutes = MinuteWords(hour, minute, taken != 0);
    if (!minutes.empty()) said += " " + minutes;
    if (taken != 0) said += " " + meridiem;
    // "5:07 pm" counts five tokens: the hour, the colon, the minutes, the blank and "pm".
    reading.consumed = j - i;
    reading.said = said;
    return true;
  }
  // Without minutes a number is a time only when AM or PM follows, which leaves a plain "5" to the
  // later rules.
  if (hour < 1 || hour > 12) return false;
  const size_t taken = MeridiemAt(t, i + 1, meridiem);
  if (taken == 0) return false;
  reading.consumed = 1 + taken;
  reading.said = CardinalWords(hour) + " " + meridiem;
  return true;
}

// Returns the month's index from 0, or -1 with `consumed` untouched. The spelling must match the
// table exactly, including capitals, and table entries with a negative month are passed over.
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
  // The second separator must equal the first, so 3/12-2027 is no date.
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
    // Numbers that cannot fit the language's order are exchanged: 25/12/2027 in American order
    // starts as month 25, day 12 and becomes 25 December. When both are 12 or less, the language
    // decides.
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
  // The count includes the comma and the blank, so ", 2027" gives 3. On 0 nothing is taken, and
  // the caller leaves those tokens for the following rules.
  if (!t.IsNumber(k) || t.at(k)->text.size() != 4 || !t.EndsHere(k + 1) ||
      t.IsMark(k + 1, ":")) {
    return 0;
  }
  said = YearWords(NumberValue(t.at(k)->text));
  return k + 1 - j;
}

// A day with an optional ordinal suffix; the tokens taken.
// A date said as `said`, read from token `i` up to `j`, with ", YEAR" when a
// year follows there.
bool DateWithYear(const TokenView& t, size_t i, size_t j, std::string said, Reading& reading) {
  std::string year;
  if (const size_t yearTaken = YearAfter(t, j, year)) {
    said += ", " + year;
    j += yearTaken;
  }
  reading.consumed = j - i;
  reading.said = said;
  return true;
}

// Gives 1 for "5" and 2 for "5th". `day` may be set even when 0 is returned, so it counts only
// after a match. A following colon or decimal part is refused, which keeps 5:30 and 5.2 from being
// read as days.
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
    // The years must rise and lie between 1000 and 2199; other pairs of four-digit numbers, such
    // as 5551-1234, are left to the later rules.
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
    // From here `j` stands on the blank after the month. DayAt starts behind it, while YearAfter
    // skips it itself. In "January 5th, 2027" the day ends at i + 4 and the year adds 3, seven
    // tokens in all.
    if (!t.IsBlank(j)) return false;
    unsigned long day = 0;
    std::string year;
    if (const size_t dayTaken = DayAt(t, j + 1, day)) {
      return DateWithYear(t, i, j + 1 + dayTaken,
                          std::string(rules::kMonths[month]) + " " + OrdinalWords(day), reading);
    }
    if (const size_t yearTaken = YearAfter(t, j, year)) {
      reading.consumed = j + yearTaken - i;
      reading.said = std::string(rules::kMonths[month]) + " " + year;
      return true;
    }
    // A month name with neither day nor year stays as written, which also covers "May" used as an
    // ordinary word.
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
  // "of" is optional and is skipped together with its blank, so that "5th of January" and "5 Jan"
  // both arrive at the month.
  if (t.IsWordLike(j, "of") && t.IsBlank(j + 1)) j += 2;
  const int after = MonthAt(c, j, monthTaken);
  if (after < 0) return false;
  j += monthTaken;
  if (!t.EndsHere(j)) return false;
  // "the 21st of December" has its article already.
  const size_t before = t.Previous(i);
  // The earlier "the" has already gone to the output, so adding another would say it twice.
  // Previous returning `i` itself means that no token precedes.
  const bool article = before != i && t.IsWordLike(before, "the");
  return DateWithYear(t, i, j,
                      (article ? "" : "the ") + OrdinalWords(day) + " of " + rules::kMonths[after],
                      reading);
}

}  // namespace parlix
