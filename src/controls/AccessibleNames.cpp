#include "controls/AccessibleNames.h"

#include "controls/NamedAccessible.h"
#include "util/Log.h"

#include <map>

namespace parlix {
namespace {

struct NamedControl {
  AccessibleText text;
  // The control's procedure before ours: subclassed with SetWindowLongPtr,
  // as the input box is (entry/TextEntry), so the two chain the same way.
  WNDPROC previous = nullptr;
};

struct NamesState {
  std::map<HWND, NamedControl> controls;  // until each control's WM_NCDESTROY
  // False once the main window goes: its controls may still be asked while
  // they go, and are left to their standard objects then.
  bool answering = false;
  // CoInitializeEx succeeded for the objects handed out; undone when the
  // main window goes.
  bool inApartment = false;
};
NamesState g_names;

bool LookUpText(HWND control, AccessibleText& text) {
  const auto found = g_names.controls.find(control);
  if (found == g_names.controls.end()) return false;
  text = found->second.text;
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
  if (!g_names.answering || !EnterApartment()) return 0;
  IAccessible* object = CreateNamedAccessible(control, &LookUpText);
  if (object == nullptr) return 0;
  const LRESULT answer = LresultFromObject(IID_IAccessible, flags, object);
  object->Release();  // LresultFromObject holds its own reference
  return answer > 0 ? answer : 0;
}

LRESULT CALLBACK NamedControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto found = g_names.controls.find(control);
  const WNDPROC previous = found != g_names.controls.end() ? found->second.previous : nullptr;
  if (previous == nullptr) return DefWindowProcW(control, message, wParam, lParam);
  try {
    // lParam carries a 32-bit object id.
    if (message == WM_GETOBJECT && static_cast<LONG>(static_cast<DWORD>(lParam)) == OBJID_CLIENT) {
      if (const LRESULT answer = AnswerGetObject(control, wParam)) return answer;
    }
  } catch (...) {
    LogMessage("Unexpected error in an accessible name\n");
  }
  const LRESULT result = CallWindowProcW(previous, control, message, wParam, lParam);
  if (message == WM_NCDESTROY) g_names.controls.erase(control);
  return result;
}

}  // namespace

void SetAccessibleName(HWND control, const std::wstring& name, const std::wstring& shortcut) {
  if (control == nullptr) return;
  g_names.answering = true;
  const auto found = g_names.controls.find(control);
  if (found == g_names.controls.end()) {
    NamedControl& named = g_names.controls[control];
    named.text = AccessibleText{name, shortcut};
    named.previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NamedControlProc)));
    if (named.previous == nullptr) g_names.controls.erase(control);
    return;
  }
  const bool renamed = found->second.text.name != name;
  found->second.text = AccessibleText{name, shortcut};
  if (renamed) NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

void ReleaseAccessibleNames() {
  g_names.answering = false;
  DisconnectNamedAccessibles();
  if (g_names.inApartment) CoUninitialize();
  g_names.inApartment = false;
}

}  // namespace parlix
