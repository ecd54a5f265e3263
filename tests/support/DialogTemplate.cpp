/*
 * Parses an extended dialog template from a module's resources into plain structures and checks
 * them with googletest, without creating a window. TemplateReader moves one pointer through the
 * bytes, so fields of no interest must still be read to reach the next one. ReadDialogTemplate
 * fills the caller's structure; ExpectControls then compares it with an expected list in order,
 * and ExpectDistinctMnemonics looks for missing or repeated access keys.
 */
#include "DialogTemplate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>

namespace testing_support {

namespace {

// The first conversion call only measures. Passing the length explicitly keeps a terminator out of
// the count.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size,
                      nullptr, nullptr);
  return out;
}

// Reads the template's fields in order; every item starts on a DWORD
// boundary from the template's start.
class TemplateReader {
 public:
  explicit TemplateReader(const BYTE* data) : start_(data), p_(data) {}

  WORD Word() { return Take<WORD>(); }
  DWORD Dword() { return Take<DWORD>(); }
  // The terminating zero is consumed too, leaving the pointer on the next field.
  std::wstring Text() {
    std::wstring v;
    for (WORD c = Word(); c != 0; c = Word()) v += static_cast<wchar_t>(c);
    return v;
  }
  // A name, or 0xFFFF and an ordinal (the predefined control classes).
  std::wstring NameOrOrdinal() {
    // Peeks without advancing, because a word other than 0xFFFF is already the first character of
    // the text, or the terminator of an empty one.
    WORD first;
    memcpy(&first, p_, 2);
    if (first != 0xFFFF) return Text();
    Word();
    switch (Word()) {
      case 0x80: return L"Button";
      case 0x81: return L"Edit";
      case 0x82: return L"Static";
      case 0x83: return L"ListBox";
      case 0x84: return L"ScrollBar";
      case 0x85: return L"ComboBox";
      // The number is dropped, so two different unlisted ordinals compare as equal.
      default: return L"(ordinal)";
    }
  }
  // Rounds the offset from the start, not the address: 26 becomes 28, and 28 stays.
  void AlignDword() { p_ = start_ + ((p_ - start_ + 3) & ~3); }
  void Skip(size_t bytes) { p_ += bytes; }

 private:
  template <typename T>
  T Take() {
    T value;
    // Copying avoids a misaligned read, since a DWORD need not sit on a DWORD address.
    memcpy(&value, p_, sizeof(T));
    p_ += sizeof(T);
    return value;
  }

  const BYTE* start_;
  const BYTE* p_;
};

}  // namespace

// Class names are compared without case, so "BUTTON" equals "Button"; the other fields must match
// exactly.
bool operator==(const TemplateControl& a, const TemplateControl& b) {
  return lstrcmpiW(a.className.c_str(), b.className.c_str()) == 0 && a.id == b.id &&
         a.text == b.text && a.style == b.style && a.x == b.x && a.y == b.y && a.cx == b.cx &&
         a.cy == b.cy && a.childAndVisible == b.childAndVisible;
}

// googletest finds this by argument-dependent lookup when an EXPECT_EQ fails, so it must stay in
// the namespace of TemplateControl.
void PrintTo(const TemplateControl& c, std::ostream* os) {
  *os << Utf8(c.className) << " " << c.id << " \"" << Utf8(c.text) << "\" style 0x"
      << std::hex << c.style << std::dec << " at " << c.x << "," << c.y << " " << c.cx << "x"
      << c.cy << (c.childAndVisible ? "" : " (not WS_CHILD | WS_VISIBLE)");
}

bool ReadDialogTemplate(HMODULE module, int id, DialogTemplate& out) {
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
  const auto* data = resource != nullptr
                         ? static_cast<const BYTE*>(LockResource(LoadResource(module, resource)))
                         : nullptr;
  if (data == nullptr) return false;
  TemplateReader r(data);
  if (r.Word() != 1 || r.Word() != 0xFFFF) return false;  // not DLGTEMPLATEEX
  r.Dword();                                                // help id
  r.Dword();                                                // extended style
  out.style = r.Dword();
  const WORD count = r.Word();
  // The dialog's x and y, which are not kept.
  r.Word();
  r.Word();
  // Coordinates are signed 16-bit values: 0xFFFF must become -1, not 65535.
  out.cx = static_cast<short>(r.Word());
  out.cy = static_cast<short>(r.Word());
  r.NameOrOrdinal();  // menu
  r.NameOrOrdinal();  // class
  out.caption = r.Text();
  // The font fields exist only with this style bit. Reading them without it would eat into the
  // first control.
  if (out.style & DS_SETFONT) {
    out.pointSize = static_cast<short>(r.Word());
    r.Word();  // weight
    r.Word();  // italic and character set
    out.font = r.Text();
  }
  for (WORD i = 0; i < count; ++i) {
    r.AlignDword();
    TemplateControl c;
    r.Dword();  // help id
    r.Dword();  // extended style
    const DWORD style = r.Dword();
    // Both bits must be set; WS_CHILD alone gives false. They are then removed from the style, so
    // expected lists leave them out.
    c.childAndVisible = (style & (WS_CHILD | WS_VISIBLE)) == (WS_CHILD | WS_VISIBLE);
    c.style = style & ~(WS_CHILD | WS_VISIBLE);
    c.x = static_cast<short>(r.Word());
    c.y = static_cast<short>(r.Word());
    c.cx = static_cast<short>(r.Word());
    c.cy = static_cast<short>(r.Word());
    c.id = static_cast<int>(static_cast<int32_t>(r.Dword()));
    // An id of -1 can be stored as 0xFFFFFFFF or as 0xFFFF. The cast handles the first and this
    // line the second.
    if (c.id == 0xFFFF) c.id = -1;
    c.className = r.NameOrOrdinal();
    c.text = r.NameOrOrdinal();
    // The byte count is read before Skip runs, so the skip starts just after the count.
    r.Skip(r.Word());  // creation data
    // Controls are appended and never cleared here, so `out` should start empty.
    out.controls.push_back(c);
  }
  return true;
}

bool ReadDialogTemplate(const std::wstring& path, int id, DialogTemplate& out) {
  // Maps the file for its resources only, without running its DllMain or loading its imports.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return false;
  const bool read = ReadDialogTemplate(module, id, out);
  // The template bytes lie inside the mapped module, so it is released only after everything has
  // been copied to `out`.
  FreeLibrary(module);
  return read;
}

void ExpectControls(const DialogTemplate& dialog, const std::vector<TemplateControl>& listed) {
  // A failed ASSERT leaves only this function, which protects the indexing below; the calling test
  // continues.
  ASSERT_EQ(dialog.controls.size(), listed.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(dialog.controls[i], listed[i]) << "control " << i;
  }
}

// Returns the lower-case letter after the first single ampersand, or 0 if there is none. "A && B
// &Go" gives 'g': the doubled pair is a literal ampersand and is skipped whole.
wchar_t MnemonicOf(const std::wstring& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != L'&') continue;
    if (text[i + 1] != L'&') return static_cast<wchar_t>(towlower(text[i + 1]));
    ++i;  // "&&"
  }
  return 0;
}

namespace {

// Requires a letter for static labels ending in a colon and for the two check box types listed.
bool NeedsMnemonic(const TemplateControl& control) {
  if (lstrcmpiW(control.className.c_str(), L"Static") == 0) {
    return !control.text.empty() && control.text.back() == L':';
  }
  if (lstrcmpiW(control.className.c_str(), L"Button") != 0) return false;
  // Button types are numbers in the low bits, not flags, so they are masked and compared whole.
  const DWORD type = control.style & BS_TYPEMASK;
  return type == BS_AUTOCHECKBOX || type == BS_CHECKBOX;
}

}  // namespace

void ExpectDistinctMnemonics(const DialogTemplate& dialog) {
  std::wstring letters;
  for (const TemplateControl& control : dialog.controls) {
    const wchar_t letter = MnemonicOf(control.text);
    if (NeedsMnemonic(control)) {
      EXPECT_NE(letter, 0) << "no mnemonic: " << Utf8(control.text);
    }
    // Controls that need no letter may lack one, but any letter they do have still counts towards
    // duplicates.
    if (letter == 0) continue;
    EXPECT_EQ(letters.find(letter), std::wstring::npos)
        << "letter used twice: " << Utf8(control.text);
    letters += letter;
  }
}

}  // namespace testing_support
