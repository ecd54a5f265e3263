/*
 * Cuts a text into tokens in one left-to-right pass, then answers questions about them by index.
 * Every byte lands in exactly one token, so a token's begin plus its text's length is the next
 * one's begin, and a rule can move between indexes and source offsets. The kind tests go through
 * IsKind, whose bounds check lets a rule look past the end. TokenView keeps a reference, so the
 * token vector must outlive it.
 */
#include "normalise/Tokens.h"

#include <cstring>

namespace parlix {
namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsBlankByte(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Signs that are not ASCII but are marks to the rules, as UTF-8.
const char* const kWideMarks[] = {"\xC2\xA3", "\xE2\x82\xAC", "\xC2\xA5", "\xC2\xB0",
                                  "\xE2\x80\x93", "\xE2\x80\x94", "\xE2\x88\x92", "\xC2\xA0"};

size_t WideMarkAt(const std::string& text, size_t at) {
  for (const char* mark : kWideMarks) {
    const size_t length = std::strlen(mark);
    // compare() clamps the length at the end of the text, so a mark cut short there is simply
    // unequal.
    if (text.compare(at, length, mark) == 0) return length;
  }
  return 0;
}

}  // namespace

std::vector<Token> Tokenise(const std::string& text) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t begin = i;
    TokenKind kind;
    // Tested before the word branch, which takes any byte from 0x80 up and would swallow the mark:
    // "£20" gives a mark at 0 and a number at 2.
    if (const size_t wide = c >= 0x80 ? WideMarkAt(text, i) : 0) {
      i += wide;
      // A no-break space is a space.
      kind = text.compare(begin, wide, "\xC2\xA0") == 0 ? TokenKind::kSpace : TokenKind::kMark;
    } else if (IsDigit(c)) {
      while (i < text.size() && IsDigit(static_cast<unsigned char>(text[i]))) ++i;
      kind = TokenKind::kNumber;
    } else if (IsAsciiLetter(c) || c >= 0x80) {
      while (i < text.size()) {
        const unsigned char d = static_cast<unsigned char>(text[i]);
        // A wide mark ends the word, so a dash between two words without spaces still parts them.
        if (!(IsAsciiLetter(d) || d >= 0x80) || (d >= 0x80 && WideMarkAt(text, i) != 0)) break;
        ++i;
      }
      kind = TokenKind::kWord;
    } else if (IsBlankByte(c)) {
      while (i < text.size() && IsBlankByte(static_cast<unsigned char>(text[i]))) ++i;
      kind = TokenKind::kSpace;
    } else {
      ++i;
      kind = TokenKind::kMark;
    }
    tokens.push_back({kind, text.substr(begin, i - begin), begin});
  }
  return tokens;
}

bool TokenView::IsKind(size_t i, TokenKind kind) const {
  return i < tokens_.size() && tokens_[i].kind == kind;
}

bool TokenView::IsMark(size_t i, const char* mark) const {
  return IsKind(i, TokenKind::kMark) && tokens_[i].text == mark;
}

bool TokenView::IsBlank(size_t i) const {
  return IsSpace(i) && tokens_[i].text.find('\n') == std::string::npos;
}

bool TokenView::IsWordLike(size_t i, const char* word) const {
  return IsWord(i) && EqualsIgnoringCase(tokens_[i].text, word);
}

bool TokenView::IsCapitalised(size_t i) const {
  return IsWord(i) && tokens_[i].text[0] >= 'A' && tokens_[i].text[0] <= 'Z';
}

bool TokenView::EndsHere(size_t i) const { return !IsWord(i) && !IsNumber(i); }

size_t TokenView::Previous(size_t i) const {
  if (i == 0) return i;
  size_t j = i - 1;
  // Steps over one blank at most; a space token with a line break is itself the answer. In "Baker
  // St", 2 gives 0.
  if (IsBlank(j)) {
    if (j == 0) return i;
    --j;
  }
  return j;
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  const size_t length = std::strlen(b);
  if (a.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

unsigned long NumberValue(const std::string& digits) {
  unsigned long value = 0;
  for (char c : digits) {
    // Checked before multiplying: the largest value let through gives at most 400000000 * 10 + 9 =
    // 4000000009, which fits 32 bits, so a long run of digits cannot wrap.
    if (value > 400000000UL) return 4000000000UL;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value;
}

}  // namespace parlix
