/*
 * Converts text between UTF-16 and narrow encodings through the Windows API, and classifies,
 * trims, formats and counts characters. Each conversion calls the system twice, first for the
 * length and then to fill a buffer of exactly that size; both directions give an empty string when
 * the length cannot be had. Both narrow encodings share one routine that differs only in the code
 * page. The functions hold no shared state, so they need no order of calls.
 */
#include "util/text/TextUtil.h"

#include <algorithm>

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

namespace parlix {

std::wstring Utf8ToWide(const std::string& text) {
  // The system call treats a length of zero as an error, so empty text is answered here.
  if (text.empty()) return std::wstring();
  const int inLength = static_cast<int>(text.size());
  // The explicit length keeps embedded nulls and adds no terminator to the count.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), inLength, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::vector<wchar_t> buffer(static_cast<size_t>(length));
  MultiByteToWideChar(CP_UTF8, 0, text.data(), inLength, buffer.data(), length);
  return std::wstring(buffer.data(), buffer.size());
}

// The two trailing null pointers are required when the code page is UTF-8. For U+00E9 the first
// call gives 2 in UTF-8, but 1 in code page 1252.
static std::string WideToCodePage(const std::wstring& text, UINT codePage) {
  if (text.empty()) return std::string();
  const int inLength = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(codePage, 0, text.data(), inLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(length));
  WideCharToMultiByte(codePage, 0, text.data(), inLength, buffer.data(), length, nullptr,
                      nullptr);
  return std::string(buffer.data(), buffer.size());
}

std::string WideToUtf8(const std::wstring& text) { return WideToCodePage(text, CP_UTF8); }

std::string WideToAnsi(const std::wstring& text) { return WideToCodePage(text, CP_ACP); }

bool IsPlainAscii(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

bool FitsAnsiCodePage(const std::wstring& text) {
  if (text.empty()) return true;
  // With UTF-8 as the ANSI code page the call below would fail, as it does not accept a
  // used-default pointer there.
  if (GetACP() == CP_UTF8) return true;
  BOOL usedDefault = FALSE;
  // Only measures, writing nothing. The flag makes a lookalike replacement count as a default
  // character, which WideToAnsi would let through silently.
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         &usedDefault);
  return length > 0 && !usedDefault;
}

std::wstring LowerCase(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

bool IsWordCharacter(wchar_t c) {
  if (c < 0x80) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
  }
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  WORD type1 = 0;
  WORD type3 = 0;
  if (!GetStringTypeW(CT_CTYPE1, &c, 1, &type1)) return false;
  if ((type1 & (C1_ALPHA | C1_DIGIT)) != 0) return true;
  // A combining mark such as U+0308 need not be classed as a letter, so its own class is asked for
  // last.
  return GetStringTypeW(CT_CTYPE3, &c, 1, &type3) && (type3 & C3_NONSPACING) != 0;
}

std::wstring WithCrLf(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    // Looks back in the input, not in the output: "a\n\r\n" becomes "a\r\n\r\n", and text already
    // converted stays as it is.
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
    out += text[i];
  }
  return out;
}

std::wstring WithoutCarriageReturns(std::wstring text) {
  // A CR without an LF goes too: "a\r\nb\rc" becomes "a\nbc".
  text.erase(std::remove(text.begin(), text.end(), L'\r'), text.end());
  return text;
}

static bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring TrimBlanks(const std::wstring& text) {
  // For text of blanks only, begin reaches end and the result is empty.
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

void FormatTextV(char* buffer, size_t sizeBytes, const char* format, va_list args) {
  if (buffer == nullptr || sizeBytes == 0) return;
  // This uses up `args`; a caller must not read from it again before va_end.
  std::vsnprintf(buffer, sizeBytes, format, args);
  buffer[sizeBytes - 1] = '\0';
}

void FormatText(char* buffer, size_t sizeBytes, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatTextV(buffer, sizeBytes, format, args);
  va_end(args);
}

void FormatWideText(wchar_t* buffer, size_t sizeChars, const wchar_t* format, ...) {
  if (buffer == nullptr || sizeChars == 0) return;
  va_list args;
  va_start(args, format);
  // When the text does not fit, this returns a negative value instead of the needed length;
  // setting the last character below keeps the buffer terminated.
  std::vswprintf(buffer, sizeChars, format, args);
  va_end(args);
  buffer[sizeChars - 1] = L'\0';
}

size_t CountCodePoints(const std::string& utf8) {
  size_t count = 0;
  for (char c : utf8) {
    // Continuation bytes have the form 10xxxxxx: of C3 A9 only C3 counts, which gives one
    // character.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace parlix
