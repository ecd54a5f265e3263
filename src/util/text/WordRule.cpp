/*
 * Decides for one position at a time whether it belongs to a word, looking at both neighbours only
 * for an apostrophe.
 */
#include "util/text/WordRule.h"

#include "util/text/TextUtil.h"

namespace parlix {

bool IsApostrophe(wchar_t c) { return c == L'\'' || c == 0x2019; }

bool IsWordPartAt(const std::wstring& text, size_t at) {
  if (at >= text.size()) return false;
  if (IsWordCharacter(text[at])) return true;
  // The bounds are tested first, so both neighbours can be read.
  return IsApostrophe(text[at]) && at > 0 && at + 1 < text.size() &&
         IsWordCharacter(text[at - 1]) && IsWordCharacter(text[at + 1]);
}

}  // namespace parlix
