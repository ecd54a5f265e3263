#include "normalise/NumberParts.h"

#include "normalise/NumberWords.h"
#include "normalise/SpeechRules.h"

#include <cstring>

namespace parlix {
namespace {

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

}  // namespace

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
    said = (t.at(k)->text[0] | 0x20) == 'a' ? "AM" : "PM";
    return k + 1 - j;
  }
  if ((t.IsWordLike(k, "a") || t.IsWordLike(k, "p")) && t.IsMark(k + 1, ".") &&
      t.IsWordLike(k + 2, "m") && t.IsMark(k + 3, ".")) {
    said = (t.at(k)->text[0] | 0x20) == 'a' ? "AM" : "PM";
    return k + 4 - j;
  }
  return 0;
}

bool IsYearWordBefore(const TokenView& t, size_t i) {
  const size_t before = t.Previous(i);
  if (before == i || !t.IsWord(before)) return false;
  for (size_t k = 0; k < rules::kYearWordCount; ++k) {
    if (t.IsWordLike(before, rules::kYearWords[k])) return true;
  }
  return false;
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

}  // namespace parlix
