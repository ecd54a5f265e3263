#include "speech/ClauseSplit.h"

#include "util/text/SentenceEnd.h"

namespace parlix {
namespace {

constexpr size_t kMinClauseWords = 2;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// En dash and em dash in UTF-8: E2 80 93 and E2 80 94.
size_t DashLength(const std::string& text, size_t i) {
  if (text.compare(i, 3, "\xE2\x80\x93") == 0 || text.compare(i, 3, "\xE2\x80\x94") == 0) {
    return 3;
  }
  return text[i] == '-' ? 1 : 0;
}

bool BlankOrEndAfter(const std::string& text, size_t end) {
  return end == text.size() || IsBlank(text[end]);
}

// A clause mark at i: its length, or 0. A mark counts only with a blank (or
// the end) after it, so that "2,500", "10:30" and "3,50" stay whole; a dash
// counts only between blanks, so that "well-known" stays whole.
size_t ClauseMarkLength(const std::string& text, size_t i) {
  const char c = text[i];
  if (c == ',' || c == ';' || c == ':') return BlankOrEndAfter(text, i + 1) ? 1 : 0;
  const size_t dash = DashLength(text, i);
  if (dash == 0 || i == 0 || !IsBlank(text[i - 1])) return 0;
  return BlankOrEndAfter(text, i + dash) ? dash : 0;
}

}  // namespace

size_t FirstClauseEnd(const std::string& text) {
  size_t words = 0;
  bool inWord = false;
  size_t cut = 0;
  size_t wordsAtCut = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsBlank(text[i])) {
      inWord = false;
      continue;
    }
    const size_t mark = ClauseMarkLength(text, i);
    if (mark > 0 && cut == 0 && words >= kMinClauseWords) {
      cut = i + mark;
      wordsAtCut = words;
    }
    if (mark == 0 && !inWord) {
      inWord = true;
      ++words;
    }
    if (EndsSentenceAt(text, i)) break;
    i += mark > 0 ? mark - 1 : 0;
  }
  if (words <= kLongSentenceWords || cut == 0) return 0;
  return words - wordsAtCut >= kMinClauseWords ? cut : 0;
}

}  // namespace parlix
