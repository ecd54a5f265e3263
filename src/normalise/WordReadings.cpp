#include "normalise/NumberWords.h"
#include "normalise/Readings.h"
#include "normalise/SpeechRules.h"

#include <cstring>

namespace parlix {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsLetter(c) || IsDigitChar(c); }

void AppendWord(std::string& out, const std::string& word) {
  if (word.empty()) return;
  if (!out.empty() && out.back() != ' ') out += ' ';
  out += word;
}

const char* LetterName(char letter) {
  for (size_t k = 0; k < rules::kLetterNameCount; ++k) {
    if (rules::kLetterNames[k].written[0] == letter) return rules::kLetterNames[k].said;
  }
  return nullptr;
}

// The end (byte) of an e-mail or web address starting at `at`, or `at`.
size_t AddressEnd(const std::string& s, size_t at) {
  auto isPart = [](char c) {
    return IsAlnum(c) || c == '.' || c == '-' || c == '_' || c == '+' || c == '%';
  };
  size_t end = at;
  const bool web = s.compare(at, 7, "http://") == 0 || s.compare(at, 8, "https://") == 0 ||
                   s.compare(at, 4, "www.") == 0;
  if (web) {
    while (end < s.size() && static_cast<unsigned char>(s[end]) > ' ' &&
           static_cast<unsigned char>(s[end]) < 0x80) {
      ++end;
    }
  } else {
    while (end < s.size() && isPart(s[end])) ++end;
    if (end == at || end >= s.size() || s[end] != '@') return at;
    ++end;
    const size_t domain = end;
    while (end < s.size() && isPart(s[end])) ++end;
    if (s.find('.', domain) >= end) return at;
  }
  // A dot, comma or bracket at the end belongs to the sentence.
  while (end > at && (s[end - 1] == '.' || s[end - 1] == ',' || s[end - 1] == ')' ||
                      s[end - 1] == '?' || s[end - 1] == '!')) {
    --end;
  }
  return end;
}

// The address's words: "anna dot smith at example dot com", digits one by one.
std::string SayAddress(const std::string& address) {
  std::string text = address;
  if (text.compare(0, 8, "https://") == 0) text = text.substr(8);
  if (text.compare(0, 7, "http://") == 0) text = text.substr(7);
  std::string out;
  std::string word;
  auto flush = [&]() {
    if (word == "www") {
      AppendWord(out, "w w w");
    } else {
      AppendWord(out, word);
    }
    word.clear();
  };
  for (char c : text) {
    if (IsLetter(c)) {
      word += c;
      continue;
    }
    flush();
    if (IsDigitChar(c)) {
      AppendWord(out, rules::kOnes[c - '0']);
      continue;
    }
    for (size_t k = 0; k < rules::kAddressSymbolCount; ++k) {
      const rules::Symbol& symbol = rules::kAddressSymbols[k];
      if (symbol.written[0] == c) AppendWord(out, symbol.said);
    }
  }
  flush();
  return out;
}

const char* ShorthandGlued(const std::string& word) {
  for (size_t k = 0; k < rules::kShorthandCount; ++k) {
    if (EqualsIgnoringCase(word, rules::kShorthand[k].written)) return rules::kShorthand[k].said;
  }
  return nullptr;
}

// What a word after a number means instead of a code (21st, 9am, 5kg, 5p).
bool IsNumberSuffix(const std::string& word) {
  static const char* const kSuffixes[] = {"st", "nd", "rd", "th", "am", "pm"};
  for (const char* suffix : kSuffixes) {
    if (EqualsIgnoringCase(word, suffix)) return true;
  }
  static const char* const kExact[] = {"s", "p", "c", "x", "k", "m", "bn"};
  for (const char* suffix : kExact) {
    if (word == suffix) return true;
  }
  for (size_t k = 0; k < rules::kUnitCount; ++k) {
    if (word == rules::kUnits[k].written) return true;
  }
  return false;
}

// The abbreviation `entry` standing at token i (its dot as its rule says);
// the tokens it takes.
size_t AbbreviationAt(const ReadContext& c, size_t i, const rules::Abbreviation& entry) {
  const TokenView& t = c.tokens;
  const Token* token = t.at(i);
  const size_t length = std::strlen(entry.written);
  if (c.source.size() < token->begin + length) return 0;
  const std::string written = c.source.substr(token->begin, length);
  if (entry.exactCase ? written != entry.written : !EqualsIgnoringCase(written, entry.written)) {
    return 0;
  }
  const size_t end = token->begin + length;
  if (end < c.source.size() && (IsAlnum(c.source[end]) ||
                                static_cast<unsigned char>(c.source[end]) >= 0x80)) {
    return 0;
  }
  size_t j = i;
  while (j < t.size() && t.at(j)->begin < end) ++j;
  if (t.IsMark(j, ".")) return j + 1 - i;
  return entry.dotOptional ? j - i : 0;
}

// The dot taken with an abbreviation that also ends the sentence stays.
std::string KeepSentenceEnd(const ReadContext& c, size_t i, size_t consumed,
                            const std::string& said) {
  const TokenView& t = c.tokens;
  const size_t last = i + consumed - 1;
  if (!t.IsMark(last, ".")) return said;
  const size_t next = last + 1;
  if (next >= t.size() || (t.IsSpace(next) && (next + 1 >= t.size() || t.IsCapitalised(next + 1) ||
                                               t.at(next)->text.find('\n') != std::string::npos))) {
    return said + ".";
  }
  return said;
}

bool NameFollows(const TokenView& t, size_t j) { return t.IsBlank(j) && t.IsCapitalised(j + 1); }

// A number or a name before token i (Baker St., 12 Elm Dr); a capital that
// only begins the sentence ("Call Dr. Brown") is no name.
bool NameOrNumberBefore(const TokenView& t, size_t i) {
  const size_t before = t.Previous(i);
  if (before == i || before + 1 >= i) return false;
  if (t.IsNumber(before)) return true;
  if (!t.IsCapitalised(before)) return false;
  if (before == 0) return false;
  const size_t start = t.Previous(before);
  if (start == before) return false;
  return !(t.IsMark(start, ".") || t.IsMark(start, "!") || t.IsMark(start, "?") ||
           (t.IsSpace(start) && start == 0));
}

}  // namespace

std::string SpellCode(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (IsDigitChar(c)) {
      AppendWord(out, rules::kOnes[c - '0']);
    } else if (IsLetter(c)) {
      const char upper = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
      const char* name = LetterName(upper);
      AppendWord(out, name != nullptr ? std::string(name) : std::string(1, upper));
    } else if (c == '-' || c == ' ') {
      if (!out.empty() && out.back() != ',') out += ',';
    }
  }
  return out;
}

bool ReadAddress(const ReadContext& c, size_t i, Reading& reading) {
  const TokenView& t = c.tokens;
  if (!t.IsWord(i) && !t.IsNumber(i)) return false;
  if (i > 0 && (t.IsMark(i - 1, ".") || t.IsMark(i - 1, "-") || t.IsMark(i - 1, "_"))) {
    return false;
  }
  const size_t begin = t.at(i)->begin;
  const size_t end = AddressEnd(c.source, begin);
  if (end == begin) return false;
  size_t j = i;
  while (j < t.size() && t.at(j)->begin < end) ++j;
  reading.consumed = j - i;
  reading.said = SayAddress(c.source.substr(begin, end - begin));
  return true;
}

bool ReadCode(const ReadContext& c, size_t i, Reading& reading) {
  const TokenView& t = c.tokens;
  if (i > 0 && (t.IsWord(i - 1) || t.IsNumber(i - 1))) return false;
  // Letters and digits glued, maybe joined by "-": K9P-31C, EC1A, 4B, 7C.
  size_t j = i;
  bool letters = false, digits = false, onlyAscii = true;
  size_t pieces = 0;
  // A code is short; the bound keeps a long run from being walked at each of
  // its pieces.
  constexpr size_t kLongestCode = 12;
  while ((t.IsWord(j) || t.IsNumber(j) ||
          (t.IsMark(j, "-") && j > i && (t.IsWord(j + 1) || t.IsNumber(j + 1)))) &&
         j - i <= kLongestCode) {
    if (t.IsWord(j)) {
      letters = true;
      for (char ch : t.at(j)->text) onlyAscii = onlyAscii && IsLetter(ch);
    }
    if (t.IsNumber(j)) digits = true;
    if (!t.IsMark(j, "-")) ++pieces;
    ++j;
  }
  if (letters && digits && onlyAscii && pieces >= 2 && j - i <= kLongestCode) {
    const bool numberAndSuffix = pieces == 2 && j == i + 2 && t.IsNumber(i) &&
                                 IsNumberSuffix(t.at(i + 1)->text);
    const std::string text = c.source.substr(t.at(i)->begin,
                                             t.at(j - 1)->begin + t.at(j - 1)->text.size() -
                                                 t.at(i)->begin);
    if (numberAndSuffix) return false;
    const char* shorthand = ShorthandGlued(text);  // b4, 2moro
    reading.consumed = j - i;
    reading.said = shorthand != nullptr ? shorthand : SpellCode(text);
    return true;
  }
  // Two capitals and a number: the airline's code of a flight (LH 442).
  if (t.IsWord(i) && t.at(i)->text.size() == 2 && t.at(i)->text[0] >= 'A' &&
      t.at(i)->text[0] <= 'Z' && t.at(i)->text[1] >= 'A' && t.at(i)->text[1] <= 'Z' &&
      t.IsBlank(i + 1) && t.IsNumber(i + 2) && t.at(i + 2)->text.size() <= 4 &&
      t.EndsHere(i + 3) && !(t.IsMark(i + 3, ":") || t.IsMark(i + 3, ",") ||
                             (t.IsMark(i + 3, ".") && t.IsNumber(i + 4)))) {
    reading.consumed = 3;
    reading.said = SpellCode(t.at(i)->text) + " " + DigitWords(t.at(i + 2)->text);
    return true;
  }
  return false;
}

bool ReadAbbreviation(const ReadContext& c, size_t i, Reading& reading) {
  const TokenView& t = c.tokens;
  if (!t.IsWord(i) || (i > 0 && (t.IsWord(i - 1) || t.IsNumber(i - 1)))) return false;
  // No. 5 "number five".
  if (t.IsWordLike(i, "no") && t.IsMark(i + 1, ".") && t.IsBlank(i + 2) && t.IsNumber(i + 3)) {
    reading.consumed = 2;
    reading.said = "number";
    return true;
  }
  // A word of an address after a name or number (Baker St., Elm Dr), a title
  // before a name (Dr. Smith, St. Mark's).
  for (size_t k = 0; k < rules::kAddressWordCount; ++k) {
    const size_t taken = AbbreviationAt(c, i, rules::kAddressWords[k]);
    if (taken == 0 || !NameOrNumberBefore(t, i)) continue;
    reading.consumed = taken;
    reading.said = KeepSentenceEnd(c, i, taken, rules::kAddressWords[k].said);
    return true;
  }
  for (size_t k = 0; k < rules::kTitleCount; ++k) {
    const size_t taken = AbbreviationAt(c, i, rules::kTitles[k]);
    if (taken == 0 || !NameFollows(t, i + taken)) continue;
    reading.consumed = taken;
    reading.said = rules::kTitles[k].said;
    return true;
  }
  for (size_t k = 0; k < rules::kAddressWordCount; ++k) {
    const size_t taken = AbbreviationAt(c, i, rules::kAddressWords[k]);
    // With its dot, or after any capital word when no name follows (Main St
    // is closed).
    const size_t before = t.Previous(i);
    const bool capitalBefore = before != i && before + 1 < i && t.IsCapitalised(before);
    if (taken == 0 || (!t.IsMark(i + taken - 1, ".") && !capitalBefore)) continue;
    reading.consumed = taken;
    reading.said = KeepSentenceEnd(c, i, taken, rules::kAddressWords[k].said);
    return true;
  }
  // Weekdays and months: Tues, Sept., and Jan or Sun only next to a number or
  // with a dot.
  for (size_t k = 0; k < rules::kDateWordCount; ++k) {
    const rules::DateWord& word = rules::kDateWords[k];
    if (t.at(i)->text != word.written || std::strcmp(word.written, word.said) == 0) continue;
    const size_t dot = t.IsMark(i + 1, ".") ? 1 : 0;
    const bool nearNumber = (t.IsBlank(i + 1 + dot) && t.IsNumber(i + 2 + dot)) ||
                            (i >= 2 && t.IsBlank(i - 1) && t.IsNumber(i - 2));
    if (!word.alone && dot == 0 && !nearNumber) return false;
    if (!t.EndsHere(i + 1)) return false;
    reading.consumed = 1 + dot;
    reading.said = KeepSentenceEnd(c, i, 1 + dot, word.said);
    return true;
  }
  for (size_t k = 0; k < rules::kShorthandCount; ++k) {
    const size_t taken = AbbreviationAt(c, i, rules::kShorthand[k]);
    if (taken == 0) continue;
    reading.consumed = taken;
    reading.said = KeepSentenceEnd(c, i, taken, rules::kShorthand[k].said);
    return true;
  }
  return false;
}

bool ReadSymbol(const ReadContext& c, size_t i, Reading& reading) {
  const TokenView& t = c.tokens;
  if (!t.IsKind(i, TokenKind::kMark)) return false;
  for (size_t k = 0; k < rules::kSymbolCount; ++k) {
    if (t.at(i)->text != rules::kSymbols[k].written) continue;
    // Said only between words or numbers (a lone "+" in a list stays).
    const bool before = i == 0 || !t.IsKind(i - 1, TokenKind::kMark);
    const bool after = t.IsWord(i + 1) || t.IsNumber(i + 1) || t.IsBlank(i + 1);
    if (!before || !after) return false;
    reading.consumed = 1;
    reading.said = rules::kSymbols[k].said;
    return true;
  }
  return false;
}

}  // namespace parlix
