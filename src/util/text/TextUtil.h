// Text encoding conversions and small text helpers. The only place where text
// changes encoding: UTF-16 at the Windows API, UTF-8 inside and in JSON, the
// ANSI code page only for paths handed to the speech library.
// Any thread; no state.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace parlix {

std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
std::string WideToAnsi(const std::wstring& text);

// True when every character is below U+0080.
bool IsPlainAscii(const std::wstring& text);

// True when WideToAnsi loses nothing (no default or best-fit characters).
bool FitsAnsiCodePage(const std::wstring& text);

// Characters (code points) of UTF-8 text: the bytes that are not
// continuation bytes.
size_t CountCodePoints(const std::string& utf8);

// Lower-cased with the system's CharLowerBuffW (locale-independent).
std::wstring LowerCase(std::wstring text);

// True for the characters of which words are made: letters and digits of
// every script, and the marks that combine with them (the dots of a
// decomposed "ë"). A lone surrogate half is not one: a character beyond the
// first plane is more likely an emoji than a letter.
bool IsWordCharacter(wchar_t c);

// Line breaks for edit controls: a CR before every LF that has none.
std::wstring WithCrLf(const std::wstring& text);
// And back, for storing what an edit control holds: every CR goes.
std::wstring WithoutCarriageReturns(std::wstring text);

// Removes space, tab, CR and LF at both ends; nothing else counts as blank.
std::wstring TrimBlanks(const std::wstring& text);

// Bounded printf into a caller's buffer; always terminated when size > 0.
void FormatText(char* buffer, size_t sizeBytes, const char* format, ...);
void FormatWideText(wchar_t* buffer, size_t sizeChars, const wchar_t* format, ...);
void FormatTextV(char* buffer, size_t sizeBytes, const char* format, va_list args);

}  // namespace parlix
