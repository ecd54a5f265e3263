#include "typing/Sentences.h"

#include "util/text/SentenceEnd.h"

namespace parlix {
namespace {

// The length of the blank or line break that ends `text` (CR LF counts as
// one), or 0. A tab is no sentence break: in the box it is typed on purpose.
size_t TrailingSeparatorLength(const std::wstring& text) {
  if (text.empty()) return 0;
  const wchar_t last = text.back();
  if (last == L'\n') return text.size() > 1 && text[text.size() - 2] == L'\r' ? 2 : 1;
  return last == L' ' || last == L'\r' ? 1 : 0;
}

}  // namespace

size_t SentenceFinishedAtCaret(const std::wstring& beforeCaret) {
  const size_t separator = TrailingSeparatorLength(beforeCaret);
  if (separator == 0 || separator == beforeCaret.size()) return 0;
  const size_t mark = beforeCaret.size() - separator - 1;
  return EndsSentenceAt(beforeCaret, mark) ? mark + 1 : 0;
}

}  // namespace parlix
