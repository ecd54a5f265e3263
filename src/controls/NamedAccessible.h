// The accessible object of a control under the name the plug-in gives it:
// the system's standard object of the control (what oleacc would hand out
// anyway: role, state, value, location, actions), with only the name and
// the keyboard shortcut answered from the plug-in's own texts. It is what a
// control answers to WM_GETOBJECT (controls/AccessibleNames).
//
// Threads: created, called and released on the UI thread; the controls
// answer only in a single-threaded apartment, so calls from other processes
// arrive there too.
#pragma once

#include <windows.h>

#include <oleacc.h>

#include <string>

namespace parlix {

struct AccessibleText {
  std::wstring name;
  std::wstring shortcut;  // empty: the standard object's answer
};

// Looks up the texts of a control; false when it has none (the standard
// object answers then).
using AccessibleTextSource = bool (*)(HWND control, AccessibleText& text);

// A new object for `control` holding one reference, or null when the system
// has no standard object for it.
IAccessible* CreateNamedAccessible(HWND control, AccessibleTextSource source);

// Cuts every object still alive off from its clients in other processes, so
// that no call can reach the plug-in's code after it has stopped. An object
// that a client in this process still holds keeps the plug-in's DLL loaded
// until it is released (the DLL goes at the releasing thread's next
// alertable wait), so its calls never reach freed code.
void DisconnectNamedAccessibles();

}  // namespace parlix
