// The names a screen reader reads for the main window's controls, through
// the built DLL and oleacc as a screen reader asks: AccessibleObjectFromWindow
// for the control's client object, then get_accName. Wine's oleacc serves
// them the way Windows does: it asks the control with WM_GETOBJECT first and
// builds its standard object otherwise. The names follow what the controls
// show or would act on, and a name that changes is announced.
#include "DialogDriver.h"
#include "StartedPlugin.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <string>
#include <vector>

using hostsim::HostSimulator;
using testing_support::Started;

namespace {

constexpr DWORD kLongWaitMs = 120000;  // guards against hangs only
const std::wstring kVoice = L"vits-coqui-en-parlix-test";

// The test thread is a COM apartment, as a screen reader's is.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  bool ok() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

VARIANT Self() {
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

// One text property of an accessible object; "(none)" when it has none.
using TextProperty = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, BSTR*);
std::wstring TextOf(IAccessible* object, TextProperty get) {
  BSTR text = nullptr;
  const HRESULT result = (object->*get)(Self(), &text);
  std::wstring value = result == S_OK && text != nullptr ? std::wstring(text) : L"(none)";
  SysFreeString(text);
  return value;
}

struct Read {
  std::wstring name;
  std::wstring shortcut;
  LONG role = -1;
};

// What a screen reader reads for the control's client object.
Read ReadObject(IAccessible* object) {
  Read read;
  read.name = TextOf(object, &IAccessible::get_accName);
  read.shortcut = TextOf(object, &IAccessible::get_accKeyboardShortcut);
  VARIANT role;
  VariantInit(&role);
  if (object->get_accRole(Self(), &role) == S_OK && role.vt == VT_I4) read.role = role.lVal;
  VariantClear(&role);
  return read;
}

// Through AccessibleObjectFromWindow, as a client asks.
Read ReadAccessible(HWND control) {
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&object))) ||
      object == nullptr) {
    return Read{L"(no object)", L"", -1};
  }
  const Read read = ReadObject(object);
  object->Release();
  return read;
}

// The system's own object, which never asks the control.
Read ReadStandard(HWND control) {
  IAccessible* object = nullptr;
  if (FAILED(CreateStdAccessibleObject(control, OBJID_CLIENT, IID_IAccessible,
                                       reinterpret_cast<void**>(&object))) ||
      object == nullptr) {
    return Read{L"(no object)", L"", -1};
  }
  const Read read = ReadObject(object);
  object->Release();
  return read;
}

// EVENT_OBJECT_NAMECHANGE of client objects in this process, as a screen
// reader hears them (delivered while the thread's messages are pumped).
std::vector<HWND> g_renamed;
void CALLBACK OnNameChange(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child,
                           DWORD, DWORD) {
  if (event == EVENT_OBJECT_NAMECHANGE && object == OBJID_CLIENT && child == CHILDID_SELF) {
    g_renamed.push_back(window);
  }
}

class NameChanges {
 public:
  NameChanges() {
    g_renamed.clear();
    hook_ = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr,
                            &OnNameChange, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  }
  ~NameChanges() {
    if (hook_ != nullptr) UnhookWinEvent(hook_);
  }
  NameChanges(const NameChanges&) = delete;
  NameChanges& operator=(const NameChanges&) = delete;
  bool ok() const { return hook_ != nullptr; }
  size_t CountFor(HWND window) const {
    size_t count = 0;
    for (HWND renamed : g_renamed) count += renamed == window ? 1 : 0;
    return count;
  }

 private:
  HWINEVENTHOOK hook_ = nullptr;
};

TEST(AccessibleNames, EveryControlSaysWhatItDoes) {
  ComApartment com;
  ASSERT_TRUE(com.ok());
  Started plugin(
      "{\"Tts\": {\"QuickTexts\": [{\"Caption\": \"Moment\", \"Text\": "
      "\"Please give me a moment\\nto type my answer.\"}, {}, {\"Text\": \"Yes.\"}]}}");
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  struct Expected {
    int id;
    const wchar_t* name;
    const wchar_t* shortcut;  // "(none)": the standard object's (none for these)
  };
  const Expected expected[] = {
      {IDC_VOICE_COMBO, L"Voice", L"Alt+V"},
      {IDC_STATUS_LABEL, L"Status: No voice - Settings / Download voices", L"(none)"},
      {IDC_MENU_BUTTON, L"Parlix menu", L"Alt+M"},
      {IDC_HISTORY_LOG, L"History of spoken texts", L"(none)"},
      {IDC_ACTIVITY_LABEL, L"Activity: idle", L"(none)"},
      {IDC_CLEAR_LOG_BUTTON, L"Clear log", L"(none)"},
      {IDC_REPEAT_BUTTON, L"Repeat", L"(none)"},
      {IDC_STOP_BUTTON, L"Stop", L"(none)"},
      // The whole text, where the button shows its caption.
      {IDC_QUICK_TEXT_FIRST, L"Please give me a moment to type my answer.", L"Ctrl+1"},
      {IDC_QUICK_TEXT_FIRST + 1, L"Empty quick text - click to define text", L"Ctrl+2"},
      {IDC_QUICK_TEXT_FIRST + 2, L"Yes.", L"Ctrl+3"},
      {IDC_QUICK_TEXT_FIRST + 5, L"Empty quick text - click to define text", L"Ctrl+6"},
      {IDC_INPUT_BOX, L"Text to speak", L"(none)"},
      {IDC_SEND_BUTTON, L"Send", L"(none)"},
      {IDC_SEND_ON_ENTER_CHECK, L"Enter to send", L"(none)"},
      {IDC_SIDETONE_CHECK, L"Sidetone", L"(none)"},
      {IDC_SIDETONE_SLIDER, L"Sidetone level", L"(none)"},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.id);
    HWND control = plugin.Control(e.id);
    ASSERT_NE(control, nullptr);
    const Read read = ReadAccessible(control);
    EXPECT_EQ(read.name, e.name);
    EXPECT_EQ(read.shortcut, e.shortcut);
    // Everything else is the system's standard object: the same role.
    EXPECT_EQ(read.role, ReadStandard(control).role);
  }
  // Without the plug-in's names a screen reader would read the captions.
  EXPECT_EQ(ReadStandard(plugin.Control(IDC_MENU_BUTTON)).name, L"...");
  EXPECT_EQ(ReadStandard(plugin.Control(IDC_QUICK_TEXT_FIRST)).name, L"Moment");

  // A quick text cleared from its menu is named anew, and that is announced.
  NameChanges changes;
  ASSERT_TRUE(changes.ok());
  HWND first = plugin.Control(IDC_QUICK_TEXT_FIRST);
  hostsim::DialogScript menu({hostsim::MenuStep(
      [](HWND menuWindow) { hostsim::ChooseMenuItem(menuWindow, IDM_QUICK_CLEAR); })});
  SendMessageW(plugin.window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(first), -1);
  ASSERT_TRUE(menu.Finished()) << menu.Problems();
  HostSimulator::PumpMessages(100);
  EXPECT_EQ(ReadAccessible(first).name, L"Empty quick text - click to define text");
  EXPECT_EQ(changes.CountFor(first), 1u);
  EXPECT_EQ(changes.CountFor(plugin.Control(IDC_QUICK_TEXT_FIRST + 2)), 0u) << "only the one";
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// While a text plays, Stop and Repeat say which text they would stop and
// repeat; when it has been spoken, the activity line's name says so and the
// change is announced.
TEST(AccessibleNames, StopRepeatAndTheActivityLineFollowTheSpeech) {
  ComApartment com;
  ASSERT_TRUE(com.ok());
  Started plugin(std::string(), 5);
  plugin.install.InstallLibrary();
  plugin.install.InstallVoice(kVoice);
  // The host never tells the end of the file: the text plays for its length
  // and 5 s more, time enough to read the names meanwhile.
  plugin.install.host.SetAudioErrorCountFrozen(true);
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  // Loaded: the status line goes from "Loading..." to empty (after the log
  // line, when the result reaches the window).
  HWND status = plugin.Control(IDC_STATUS_LABEL);
  ASSERT_TRUE(HostSimulator::WaitUntil([&] { return hostsim::WindowText(status).empty(); },
                                       kLongWaitMs));
  EXPECT_EQ(ReadAccessible(status).name, L"Status");

  NameChanges changes;
  ASSERT_TRUE(changes.ok());
  HWND activity = plugin.Control(IDC_ACTIVITY_LABEL);
  hostsim::TypeText(plugin.Control(IDC_INPUT_BOX), L"Hello there.");
  hostsim::PressEnter(plugin.Control(IDC_INPUT_BOX));
  ASSERT_TRUE(HostSimulator::WaitUntil(
      [&] { return hostsim::WindowText(activity).rfind(L"Playing", 0) == 0; }, kLongWaitMs));
  EXPECT_EQ(ReadAccessible(activity).name, L"Activity: Playing: Hello there.");
  EXPECT_EQ(ReadAccessible(plugin.Control(IDC_STOP_BUTTON)).name, L"Stop speaking: Hello there.");
  EXPECT_EQ(ReadAccessible(plugin.Control(IDC_REPEAT_BUTTON)).name, L"Repeat: Hello there.");
  const size_t whilePlaying = changes.CountFor(activity);
  EXPECT_GE(whilePlaying, 1u) << "generating, then playing";

  ASSERT_TRUE(HostSimulator::WaitUntil(
      [&] { return plugin.History().find("Hello there.") != std::string::npos; }, kLongWaitMs));
  HostSimulator::PumpMessages(100);
  EXPECT_EQ(hostsim::WindowText(activity), L"") << "the line itself is empty when idle";
  EXPECT_EQ(ReadAccessible(activity).name, L"Activity: finished speaking: Hello there.");
  EXPECT_EQ(changes.CountFor(activity), whilePlaying + 1);
  EXPECT_EQ(ReadAccessible(plugin.Control(IDC_STOP_BUTTON)).name, L"Stop");
  EXPECT_EQ(ReadAccessible(plugin.Control(IDC_REPEAT_BUTTON)).name, L"Repeat: Hello there.");
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// A client in the host's process (a screen reader's helper loaded there)
// holds the object itself, not a proxy that stop could cut off. When it
// still holds one after the host stopped the plug-in and freed its DLL, a
// call must not run into freed code: the DLL stays while the object lives,
// and goes once it is released and the thread next waits alertably.
TEST(AccessibleNames, AnObjectHeldPastTheEndNeverCallsIntoAFreedPlugin) {
  ComApartment com;
  ASSERT_TRUE(com.ok());
  Started plugin;
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  IAccessible* object = nullptr;
  ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(plugin.Control(IDC_INPUT_BOX),
                                                   static_cast<DWORD>(OBJID_CLIENT),
                                                   IID_IAccessible,
                                                   reinterpret_cast<void**>(&object))));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(ReadObject(object).name, L"Text to speak");
  ASSERT_EQ(plugin.install.host.Stop(), 0);
  plugin.install.host.Release();  // unload, and FreeLibrary
  const wchar_t* dll = plugin.install.dllPath.c_str();
  EXPECT_NE(GetModuleHandleW(dll), nullptr) << "the DLL stays while the object lives";
  // Its control has gone: the object answers as a standard one without a
  // window does, and nothing crashes.
  EXPECT_EQ(ReadObject(object).name, L"(none)");
  object->Release();
  SleepEx(0, TRUE);
  EXPECT_EQ(GetModuleHandleW(dll), nullptr) << "the DLL went with the last object";
}

}  // namespace
