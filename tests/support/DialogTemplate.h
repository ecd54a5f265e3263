// A dialog template as a built DLL carries it (DLGTEMPLATEEX): the dialog and
// its controls, places and sizes in dialog units, for tests that compare the
// resources with what the dialogs must show.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

struct TemplateControl {
  std::wstring className;  // the predefined classes by name ("Button", "Edit", ...)
  int id = 0;
  std::wstring text;
  DWORD style = 0;  // without WS_CHILD and WS_VISIBLE, which every control has
  short x = 0, y = 0, cx = 0, cy = 0;
  bool childAndVisible = false;
};

// A class named in the template (windres keeps CONTROL's text) or given by
// its predefined ordinal; either way class names ignore case.
bool operator==(const TemplateControl& a, const TemplateControl& b);
void PrintTo(const TemplateControl& c, std::ostream* os);

struct DialogTemplate {
  DWORD style = 0;
  short cx = 0, cy = 0;
  std::wstring caption;
  short pointSize = 0;
  std::wstring font;
  std::vector<TemplateControl> controls;
};

// Reads dialog `id` of a loaded module; false when it is missing or not a
// DLGTEMPLATEEX.
bool ReadDialogTemplate(HMODULE module, int id, DialogTemplate& out);
// The same from the DLL at `path`, loaded as data only.
bool ReadDialogTemplate(const std::wstring& path, int id, DialogTemplate& out);

// The template's controls are the listed ones, in this order.
void ExpectControls(const DialogTemplate& dialog, const std::vector<TemplateControl>& listed);

// The mnemonic of a control's text: the letter after a single '&', in lower
// case ("&&" is a plain ampersand); 0 when there is none.
wchar_t MnemonicOf(const std::wstring& text);

// The template's labels (static texts ending in ':') and check boxes each
// underline a letter, and no letter is used twice (group boxes included:
// one that labels the list after it underlines one too).
void ExpectDistinctMnemonics(const DialogTemplate& dialog);

// A control as the tables list it: WS_CHILD | WS_VISIBLE and the rest.
inline TemplateControl Listed(const wchar_t* className, int id, const wchar_t* text, DWORD style,
                              short x, short y, short cx, short cy) {
  return TemplateControl{className, id, text, style, x, y, cx, cy, true};
}

}  // namespace testing_support
