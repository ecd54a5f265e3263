#include "typing/Sentences.h"

namespace parlix {
namespace {

bool IsSentenceMark(wchar_t c) { return c == L'.' || c == L'?' || c == L'!'; }

// The length of the blank or line break at `at` (CR LF counts as one), or 0.
size_t SeparatorLength(const std::wstring& text, size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == L' ' || text[at] == L'\n') return 1;
  if (text[at] != L'\r') return 0;
  return at + 1 < text.size() && text[at + 1] == L'\n' ? 2 : 1;
}

}  // namespace

size_t FinishedSentenceLength(const std::wstring& text, size_t& restStart) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsSentenceMark(text[i])) continue;
    const size_t separator = SeparatorLength(text, i + 1);
    if (separator == 0) continue;
    restStart = i + 1 + separator;
    return i + 1;
  }
  restStart = 0;
  return 0;
}

}  // namespace parlix
