// Names that assistive technology (screen readers) reads for the main
// window's controls.
//
// Each named control answers WM_GETOBJECT for its client object with the
// system's standard object under the plug-in's name (controls/NamedAccessible).
// That is the route that works both on Windows and under Wine: oleacc's
// AccessibleObjectFromWindow asks the window first on both. Dynamic
// Annotation (IAccPropServices) would do on Windows, but Wine's oleacc has
// only stubs for it (every method returns E_NOTIMPL); a hidden label before
// the control names an edit in both, but no button, and the "..." and quick
// text buttons need names other than their captions.
//
// A control answers only while the UI thread is (or can be made) a
// single-threaded COM apartment: the first question enters one when the
// host has none, and the main window's end leaves it again. UI thread only.
#pragma once

#include <windows.h>

#include <string>

namespace parlix {

// Gives `control` an accessible name and, when not empty, a keyboard
// shortcut as screen readers announce it ("Alt+V"). A changed name of a
// control that had one is announced with EVENT_OBJECT_NAMECHANGE, so a
// screen reader learns of it (the activity line when a text finishes).
void SetAccessibleName(HWND control, const std::wstring& name,
                       const std::wstring& shortcut = std::wstring());

// The main window goes: its objects are cut off from their clients and the
// apartment entered for them is left.
void ReleaseAccessibleNames();

}  // namespace parlix
