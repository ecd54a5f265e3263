// The pieces of a text the normaliser looks at: words, numbers, spaces and
// marks, with what the rules ask of them. Internal to normalise/. Any
// thread; no state.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace parlix {

enum class TokenKind { kWord, kNumber, kSpace, kMark };

struct Token {
  TokenKind kind;
  std::string text;
  size_t begin;  // byte offset in the source text
};

// Words are runs of letters (any byte that is not ASCII counts as a letter,
// so words of every script stay whole); numbers are runs of ASCII digits;
// spaces runs of blanks and line breaks; a mark is one other character
// (£, €, ¥, °, the dashes and the minus sign as their UTF-8 bytes).
std::vector<Token> Tokenise(const std::string& text);

// The view the rules take of the tokens.
class TokenView {
 public:
  explicit TokenView(const std::vector<Token>& tokens) : tokens_(tokens) {}
  size_t size() const { return tokens_.size(); }
  const Token* at(size_t i) const { return i < tokens_.size() ? &tokens_[i] : nullptr; }
  bool IsKind(size_t i, TokenKind kind) const;
  bool IsMark(size_t i, const char* mark) const;
  bool IsNumber(size_t i) const { return IsKind(i, TokenKind::kNumber); }
  bool IsWord(size_t i) const { return IsKind(i, TokenKind::kWord); }
  bool IsSpace(size_t i) const { return IsKind(i, TokenKind::kSpace); }
  // A single-line space (no line break).
  bool IsBlank(size_t i) const;
  // The word at i, compared with case ignored.
  bool IsWordLike(size_t i, const char* word) const;
  // The word at i begins with a capital letter.
  bool IsCapitalised(size_t i) const;
  // Nothing alphanumeric at i (the end, a space or a mark).
  bool EndsHere(size_t i) const;
  // The index of the token before i that is not a blank (i itself when none).
  size_t Previous(size_t i) const;

 private:
  const std::vector<Token>& tokens_;
};

bool EqualsIgnoringCase(const std::string& a, const char* b);
unsigned long NumberValue(const std::string& digits);  // saturates at 4e9

}  // namespace parlix
