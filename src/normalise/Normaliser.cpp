#include "normalise/Normaliser.h"

#include "normalise/Readings.h"
#include "normalise/Tokens.h"

namespace parlix {
namespace {

// Tried in this order at every token; the first kind that stands there wins.
// Addresses and money come before numbers, dates before digit strings
// (2027-03-12 is not a phone number), codes after numbers (5kg is a weight).
const ReadRule kEnglishRules[] = {ReadAddress, ReadMoney,  ReadTime, ReadDate, ReadDigitString,
                                  ReadNumber,  ReadCode,   ReadAbbreviation, ReadSymbol};
const ReadRule kOtherRules[] = {ReadDigitsForAnyLanguage};

bool IsAlnumByte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80;
}

// Appends a piece, with a blank where a reading meets a word or number.
void Append(std::string& out, const std::string& piece, bool reading, bool& lastWasReading) {
  if (piece.empty()) return;
  if (!out.empty() && (reading || lastWasReading) && IsAlnumByte(out.back()) &&
      IsAlnumByte(piece.front())) {
    out += ' ';
  }
  out += piece;
  lastWasReading = reading;
}

std::string LowerCase(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '-') c = '_';
  }
  return lower;
}

}  // namespace

SpeechLanguage LanguageFromCode(const std::string& code) {
  const std::string lower = LowerCase(code);
  SpeechLanguage language;
  if (lower.empty()) return language;
  const std::string family = lower.substr(0, lower.find('_'));
  if (family != "en" && family != "english") {
    language.english = false;
    return language;
  }
  const std::string region = lower.find('_') == std::string::npos
                                 ? std::string()
                                 : lower.substr(lower.find('_') + 1);
  // Outside the United States (and its neighbours' English) the day comes first.
  language.dayFirst = !region.empty() && region != "us" && region != "ca" && region != "ph";
  language.britishAnd = language.dayFirst;
  return language;
}

std::string NormaliseForSpeech(const std::string& text, const SpeechLanguage& language) {
  const std::vector<Token> tokens = Tokenise(text);
  const TokenView view(tokens);
  const ReadContext context{view, text, language};
  const ReadRule* rules = language.english ? kEnglishRules : kOtherRules;
  const size_t ruleCount = language.english ? sizeof(kEnglishRules) / sizeof(kEnglishRules[0])
                                            : sizeof(kOtherRules) / sizeof(kOtherRules[0]);
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  bool lastWasReading = false;
  size_t i = 0;
  while (i < tokens.size()) {
    Reading reading;
    bool read = false;
    for (size_t r = 0; r < ruleCount && !read; ++r) {
      reading = Reading();
      read = rules[r](context, i, reading) && reading.consumed > 0;
    }
    if (read) {
      Append(out, reading.said, true, lastWasReading);
      i += reading.consumed;
    } else {
      Append(out, tokens[i].text, false, lastWasReading);
      ++i;
    }
  }
  return out;
}

}  // namespace parlix
