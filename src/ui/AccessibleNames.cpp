#include "ui/AccessibleNames.h"

#include "ui/NamedAccessible.h"
#include "util/Log.h"

#include <commctrl.h>

#include <map>

namespace parlix {
namespace {

constexpr UINT_PTR kSubclassId = 0x50A1;  // ours among a control's subclasses

struct NamesState {
  std::map<HWND, AccessibleText> texts;
  // CoInitializeEx succeeded for the objects handed out; undone when the
  // main window goes.
  bool inApartment = false;
};
NamesState g_names;

bool LookUpText(HWND control, AccessibleText& text) {
  const auto found = g_names.texts.find(control);
  if (found == g_names.texts.end()) return false;
  text = found->second;
  return true;
}

// A thread of the host that is a multithreaded apartment is left alone: the
// objects would be called on other threads there, and the names belong to
// the UI thread.
bool EnterApartment() {
  if (g_names.inApartment) return true;
  const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  g_names.inApartment = result == S_OK || result == S_FALSE;
  return g_names.inApartment;
}

// The answer to WM_GETOBJECT for the client object, or 0 to leave the
// question to the control.
LRESULT AnswerGetObject(HWND control, WPARAM flags) {
  // Names are forgotten when the main window goes; its controls may still be
  // asked while they go.
  if (g_names.texts.count(control) == 0 || !EnterApartment()) return 0;
  IAccessible* object = CreateNamedAccessible(control, &LookUpText);
  if (object == nullptr) return 0;
  const LRESULT answer = LresultFromObject(IID_IAccessible, flags, object);
  object->Release();  // LresultFromObject holds its own reference
  return answer > 0 ? answer : 0;
}

LRESULT CALLBACK NamedControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT_PTR, DWORD_PTR) {
  try {
    switch (message) {
      case WM_GETOBJECT:
        // lParam carries a 32-bit object id.
        if (static_cast<LONG>(static_cast<DWORD>(lParam)) == OBJID_CLIENT) {
          if (const LRESULT answer = AnswerGetObject(control, wParam)) return answer;
        }
        break;
      case WM_NCDESTROY:
        g_names.texts.erase(control);
        RemoveWindowSubclass(control, &NamedControlProc, kSubclassId);
        break;
      default:
        break;
    }
  } catch (...) {
    LogMessage("Unexpected error in an accessible name\n");
  }
  return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace

void SetAccessibleName(HWND control, const std::wstring& name, const std::wstring& shortcut) {
  if (control == nullptr) return;
  const auto found = g_names.texts.find(control);
  if (found == g_names.texts.end()) {
    if (!SetWindowSubclass(control, &NamedControlProc, kSubclassId, 0)) return;
    g_names.texts[control] = AccessibleText{name, shortcut};
    return;
  }
  const bool renamed = found->second.name != name;
  found->second = AccessibleText{name, shortcut};
  if (renamed) NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

std::wstring AccessibleNameOf(HWND control) {
  AccessibleText text;
  return LookUpText(control, text) ? text.name : std::wstring();
}

void ReleaseAccessibleNames() {
  DisconnectNamedAccessibles();
  g_names.texts.clear();
  if (g_names.inApartment) CoUninitialize();
  g_names.inApartment = false;
}

}  // namespace parlix
