#include "util/text/SentenceEnd.h"

#include "util/text/TextUtil.h"

#include <cstring>

namespace parlix {
namespace {

// Abbreviations whose full stop does not end a sentence, as written; each
// also counts with its first letter in capitals ("E.g.", "Etc."). The last
// full stop is left out: it is the mark being judged.
const char* const kAbbreviations[] = {
    "Dr", "Mr", "Mrs", "Ms", "St", "No", "e.g", "i.e", "etc", "vs",
};

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// A character that makes the letters after it part of a longer word, so
// that they are no abbreviation ("Sanchez." is not "St.").
bool JoinsWord(wchar_t c) { return IsWordCharacter(c); }
bool JoinsWord(char c) {
  return static_cast<unsigned char>(c) >= 0x80 || (c >= '0' && c <= '9') || IsAsciiLetter(c);
}

bool SameWord(const std::string& word, const char* abbreviation) {
  if (word == abbreviation) return true;
  if (word.empty() || word.size() != std::strlen(abbreviation)) return false;
  const char first = abbreviation[0];
  const char capital = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
  return word[0] == capital && word.compare(1, std::string::npos, abbreviation + 1) == 0;
}

// "J" of "J." and "R" of "J.R.": one capital letter after a blank or another
// initial's full stop.
bool IsInitial(const std::string& word) {
  const size_t last = word.rfind('.');
  const std::string letter = last == std::string::npos ? word : word.substr(last + 1);
  if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') return false;
  return word != "I";
}

bool IsAbbreviation(const std::string& word) {
  for (const char* abbreviation : kAbbreviations) {
    if (SameWord(word, abbreviation)) return true;
  }
  return IsInitial(word);
}

template <typename Char>
bool EndsSentence(const std::basic_string<Char>& text, size_t at) {
  if (at >= text.size()) return false;
  const Char mark = text[at];
  if (mark != '.' && mark != '?' && mark != '!') return false;
  if (at + 1 < text.size() && !IsBlank(static_cast<wchar_t>(text[at + 1]))) return false;
  if (mark != '.') return true;
  // The letters and inner full stops before the mark, as one word.
  size_t start = at;
  while (start > 0 && (IsAsciiLetter(static_cast<wchar_t>(text[start - 1])) ||
                       text[start - 1] == '.')) {
    --start;
  }
  if (start == at || (start > 0 && JoinsWord(text[start - 1]))) return true;
  std::string word;
  for (size_t i = start; i < at; ++i) word += static_cast<char>(text[i]);
  return !IsAbbreviation(word);
}

}  // namespace

bool EndsSentenceAt(const std::wstring& text, size_t at) { return EndsSentence(text, at); }

bool EndsSentenceAt(const std::string& text, size_t at) { return EndsSentence(text, at); }

}  // namespace parlix
