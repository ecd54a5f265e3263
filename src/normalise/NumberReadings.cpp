/*
 * Recognises money, phone-like digit strings and signed, decimal or unit-bearing numbers in a row
 * of tokens, and turns each into words. Every reader here starts at token i and returns false when
 * its form does not stand there, leaving `reading` as it was; on success it sets both the tokens
 * taken and the words. Digit strings pass through CollectGroups, which gathers the groups, then
 * DigitGroupsAt, which judges them, then AppendGroup, which words them. Money and numbers first
 * parse an Amount and then look at the tokens after it. No state is kept between calls.
 */
#include "normalise/NumberParts.h"
#include "normalise/NumberWords.h"
#include "normalise/SpeechRules.h"

#include <vector>

namespace parlix {
namespace {


// A digit word (number, PIN, call...) before token i, with at most two
// little words (is, me, on...) and marks (: #) between.
bool DigitWordBefore(const TokenView& t, size_t i) {
  size_t k = i;
  // Blanks and marks use up steps too. "call me on 555" needs all six: blank, "on", blank, "me",
  // blank, "call".
  for (int steps = 0; steps < 6 && k > 0; ++steps) {
    --k;
    const Token* token = t.at(k);
    if (token->kind == TokenKind::kSpace) {
      // A word on the line above must not change how this number is read.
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
    // The digit words are tested before the fillers, so "number", "no" and "code", which stand in
    // both tables, end the search with true.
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

// Used twice: CollectGroups stops at this many groups, and DigitGroupsAt refuses a run that
// reached it, since such a run may go on past the stop.
constexpr size_t kMostGroups = 8;

// Digit groups from token i: an optional "+" or "(area)", then numbers
// joined by "-", "." or single blanks. `groups` receives their digits.
size_t CollectGroups(const TokenView& t, size_t i, std::vector<std::string>& groups,
                     bool& plus, bool& bracket, bool& dotsOnly) {
  size_t j = i;
  // The sign counts only with a number directly after it; otherwise j stays on the "+" and the
  // number test below returns 0.
  plus = t.IsMark(j, "+") && t.IsNumber(j + 1);
  if (plus) ++j;
  bracket = t.IsMark(j, "(") && t.IsNumber(j + 1) && t.IsMark(j + 2, ")");
  if (bracket) {
    groups.push_back(t.at(j + 1)->text);
    j += 3;
    // One blank or one dash may follow the bracket, as in "(555) 019" and "(555)-019". Either is
    // stepped over only when a number comes next.
    if (t.IsBlank(j) && t.IsNumber(j + 1)) ++j;
    if (t.IsMark(j, "-") && t.IsNumber(j + 1)) ++j;
  }
  // `groups` may already hold the area digits here, so a caller must test the result for 0 before
  // using them.
  if (!t.IsNumber(j)) return 0;
  groups.push_back(t.at(j)->text);
  ++j;
  dotsOnly = true;
  bool any = false;
  // No phone number has more groups; the bound keeps a long run of numbers
  // from being walked again at each of them.
  while (groups.size() < kMostGroups) {
    const Token* sep = t.at(j);
    // Separator and number are taken as a pair, so the full stop in "555-0199." stays outside and
    // three tokens are consumed.
    if (sep == nullptr || !t.IsNumber(j + 1)) break;
    const bool blank = t.IsBlank(j) && sep->text == " ";
    if (!(blank || sep->text == "-" || sep->text == ".")) break;
    if (sep->text != ".") dotsOnly = false;
    any = true;
    groups.push_back(t.at(j + 1)->text);
    j += 2;
  }
  // With no separator seen, the flag would still be true from its start value; it must mean that
  // there were separators and all were dots.
  if (!any) dotsOnly = false;
  return j - i;
}

size_t TotalDigits(const std::vector<std::string>& groups) {
  size_t total = 0;
  for (const std::string& group : groups) total += group.size();
  return total;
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
    // A sign or bracket is strong evidence, so five digits are enough; "+44 20" has four and is
    // refused.
    phone = total >= 5;
  } else if (groups.size() >= 2) {
    bool wide = true;
    for (const std::string& g : groups) wide = wide && g.size() >= 2;
    // "555 0199" passes with seven digits, while "1 234 567" fails on its one-digit first group.
    // Two groups joined by a dot, as in "1234.5678", may be a decimal, so dots alone need three
    // groups.
    phone = wide && total >= 7 && (!dotsOnly || groups.size() >= 3);
  } else {
    const std::string& only = groups[0];
    // A single number qualifies by length or by a leading zero: "007" is said digit by digit, a
    // lone "0" is not.
    phone = only.size() >= 7 || (only.size() >= 2 && only[0] == '0');
    // The word tables are English, so they are consulted for English only. The length test leaves
    // "room 12" alone but gives "room 204" as "two zero four".
    if (english && !phone) {
      for (size_t k = 0; k < rules::kDigitNumberCount; ++k) {
        if (only == rules::kDigitNumbers[k]) phone = true;
      }
      if (only.size() >= 3 && DigitWordBefore(c.tokens, i)) phone = true;
    }
  }
  if (!phone || groups.size() >= kMostGroups) return false;
  // `said` is the caller's reading.said, so it is first written here, after the last test that can
  // fail.
  said = plus ? (english ? "plus" : "+") : "";
  // The groups are built in a string of their own because AppendGroup puts a comma before anything
  // added to a non-empty string; added straight to "plus" they would give "plus, four four".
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

// Tries a sign before the amount, then a glued minor unit, then a code after the amount. Token i
// must exist, since its text is read at once.
bool ReadMoney(const ReadContext& c, size_t i, Reading& reading) {
  const TokenView& t = c.tokens;
  const Token* token = t.at(i);
  // A sign before the amount: $12.49, £120, €15, $3 million.
  for (size_t k = 0; k < rules::kCurrencyCount; ++k) {
    const rules::Currency& money = rules::kCurrencies[k];
    if (!money.before || token->text != money.written) continue;
    Amount amount;
    // Once a sign has matched, failure ends the reading; the later forms need a number at i, and a
    // sign stands there.
    if (!ReadAmount(t, i + 1, amount)) return false;
    size_t j = i + 1 + amount.consumed;
    std::string scale;
    if (t.IsBlank(j) && (t.IsWordLike(j + 1, "million") || t.IsWordLike(j + 1, "billion") ||
                         t.IsWordLike(j + 1, "thousand"))) {
      scale = t.at(j + 1)->text;
      j += 2;
    } else if (t.IsWordLike(j, "m") || t.IsWordLike(j, "k") || t.IsWordLike(j, "bn")) {
      // Setting bit 0x20 lowers an ASCII letter, so "K" and "k" both give "thousand".
      const char first = static_cast<char>(t.at(j)->text[0] | 0x20);
      scale = first == 'k' ? "thousand" : first == 'b' ? "billion" : "million";
      ++j;
    }
    if (!t.EndsHere(j)) return false;
    std::string said;
    if (!scale.empty()) {
      // After a scale word the plural is used even for 1: "$1 million" ends in "dollars".
      said = AmountWords(amount, c.language) + " " + scale + " " + money.many;
    } else {
      // Minor units need one or two decimals and a currency that has them. "$1.999" and yen with
      // decimals are read as a decimal amount instead.
      const bool cents = amount.fraction.size() <= 2 && !amount.fraction.empty() &&
                         money.minorMany[0] != '\0';
      const bool noWhole = NumberValue(amount.whole) == 0;
      if (!amount.fraction.empty() && !cents) {
        said = AmountWords(amount, c.language) + " " + money.many;
      } else {
        // A zero whole part is dropped when there are decimals to say, so "$0.50" is "fifty
        // cents", but "$0" still gives "zero dollars".
        if (!noWhole || !cents) {
          said = CardinalWords(amount.whole, c.language.britishAnd) + " " +
                 (NumberValue(amount.whole) == 1 ? money.one : money.many);
        }
        if (cents) {
          std::string minor = amount.fraction;
          // A single decimal stands for tenths: "$12.5" becomes "50", hence "twelve dollars and
          // fifty cents".
          if (minor.size() == 1) minor += '0';
          const unsigned long value = NumberValue(minor);
          // Zero cents are left unsaid, so "$12.00" is "twelve dollars". For "$0.00" nothing has
          // been said yet, and the branch below supplies "zero dollars".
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
  // A number glued to a word or number before it is part of something longer and not an amount.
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

// A leading sign sets `prefix` and moves `start` past it. The first matching branch below then
// sets `said` and moves j past what it took, and the shared end checks the boundary and joins the
// parts. The order of the branches decides between readings.
bool ReadNumber(const ReadContext& c, size_t i, Reading& reading) {
  const TokenView& t = c.tokens;
  std::string prefix;
  size_t start = i;
  // #5 "number five"; -5 "minus five"; ~5 "about five".
  if (t.IsMark(i, "#") && t.IsNumber(i + 1)) {
    const std::string& digits = t.at(i + 1)->text;
    reading.consumed = 2;
    // Long numbers after "#" are labels more than counts: "#12" is "number twelve", "#204" is
    // "number two zero four".
    reading.said = "number " + (digits.size() >= 3 ? DigitWords(digits) : CardinalWords(digits));
    return true;
  }
  // The look at the token before keeps the dash of "3-5" or "A-5" from being read as a minus.
  if ((t.IsMark(i, "-") || t.IsMark(i, "\xE2\x88\x92")) && t.IsNumber(i + 1) &&
      (i == 0 || t.IsSpace(i - 1) || t.IsMark(i - 1, "("))) {
    prefix = "minus ";
    start = i + 1;
  } else if (t.IsMark(i, "~") && t.IsNumber(i + 1)) {
    prefix = "about ";
    start = i + 1;
  }
  // The neighbour test applies only without a prefix; with one, the token before `start` is the
  // sign itself.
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
    // This must come before the units, where "s" means seconds: "80s" is "eighties", while "45s"
    // does not end in 0 and goes on to the unit branch.
    j += 1;
  } else if (integer && t.IsWordLike(j, "s") && t.EndsHere(j + 1) &&
             (amount.whole.size() == 4 || amount.whole.size() == 2) &&
             amount.whole.back() == '0') {
    // The 1990s, the 80s.
    const unsigned long value = NumberValue(amount.whole);
    said = amount.whole.size() == 4 ? YearWords(value) : CardinalWords(value);
    // "nineteen ninety" becomes "nineteen nineties"; "nineteen hundred" just takes an "s".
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
    // Only proper fractions with a listed denominator are said: 3/4 is "three quarters", while 5/7
    // and 5/4 end the whole reading.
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
    // A range takes the plural unit, hence `false` where the next branch passes IsOne(amount).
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
  // Holds for all branches: a match that runs on into more text is dropped before `reading` is
  // touched.
  if (!t.EndsHere(j)) return false;
  // Counted from i, not `start`, so that the sign is consumed too.
  reading.consumed = j - i;
  reading.said = prefix + said;
  return true;
}

}  // namespace parlix
