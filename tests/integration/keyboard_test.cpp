// The main window from the keyboard alone, through the built DLL. Keys come
// as a keyboard delivers them: posted to the window with the focus and taken
// from the queue by the host simulator's message loop, which knows nothing
// of the plug-in's window and calls no IsDialogMessage. Tab and Shift+Tab
// walk the controls in reading order in both forms of the window, and leave
// the embedded one for the host's tab stops at either end; Ctrl+Tab, Alt+V,
// Alt+M, Shift+F10, the menu key and Enter on a button do what they say; the
// focus comes back to the input box after every command; the host's own
// windows get their keys untouched, and so does a key pressed after a menu
// took the release of the key that opened it.
#include "DialogDriver.h"
#include "StartedPlugin.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using hostsim::HostSimulator;
using hostsim::kAlt;
using hostsim::kControl;
using hostsim::kNoModifiers;
using hostsim::kShift;
using testing_support::Started;

namespace {

constexpr DWORD kLongWaitMs = 120000;  // guards against hangs only
const std::wstring kVoice = L"vits-coqui-en-parlix-test";
const char kSidetoneOn[] = "{\"Tts\": {\"Sidetone\": true}}";

// The reading order of the window: top row, history, the row of Clear log,
// Repeat and Stop, the quick text row, input box and Send, bottom row.
const std::vector<int> kTabOrder = {
    IDC_VOICE_COMBO,          IDC_MENU_BUTTON,
    IDC_HISTORY_LOG,
    IDC_CLEAR_LOG_BUTTON,     IDC_REPEAT_BUTTON,        IDC_STOP_BUTTON,
    IDC_QUICK_TEXT_FIRST,     IDC_QUICK_TEXT_FIRST + 1, IDC_QUICK_TEXT_FIRST + 2,
    IDC_QUICK_TEXT_FIRST + 3, IDC_QUICK_TEXT_FIRST + 4, IDC_QUICK_TEXT_FIRST + 5,
    IDC_INPUT_BOX,            IDC_SEND_BUTTON,
    IDC_SEND_ON_ENTER_CHECK,  IDC_SIDETONE_CHECK,       IDC_SIDETONE_SLIDER,
};

// The tab order from the control after the input box round to the input
// box, forwards or backwards, without the controls in `skipped`.
std::vector<int> ExpectedWalk(bool backwards, const std::vector<int>& skipped = {}) {
  std::vector<int> order;
  for (int id : kTabOrder) {
    bool skip = false;
    for (int s : skipped) skip = skip || s == id;
    if (!skip) order.push_back(id);
  }
  if (backwards) order = std::vector<int>(order.rbegin(), order.rend());
  std::vector<int> walk;
  size_t at = 0;
  while (order[at] != IDC_INPUT_BOX) ++at;
  for (size_t i = 1; i <= order.size(); ++i) walk.push_back(order[(at + i) % order.size()]);
  return walk;
}

// The id of the control with the focus (0: none of the window's, -1: none).
int FocusedId(HWND window) {
  HWND focus = GetFocus();
  if (focus == nullptr) return -1;
  return GetParent(focus) == window ? GetDlgCtrlID(focus) : 0;
}

// Presses Tab (or Shift+Tab) until the focus is back in the input box or
// has left the window, at most a few times more than there are controls;
// the ids in order.
std::vector<int> WalkFromTheInputBox(HWND window, bool backwards) {
  std::vector<int> visited;
  for (size_t step = 0; step < kTabOrder.size() + 4; ++step) {
    EXPECT_TRUE(hostsim::PressKeyThroughQueue(VK_TAB, backwards ? kShift : kNoModifiers));
    visited.push_back(FocusedId(window));
    if (visited.back() == IDC_INPUT_BOX || visited.back() <= 0) break;
  }
  return visited;
}

// The tab order from the control after the input box to the window's edge,
// forwards or backwards, then 0: the focus has left the window.
std::vector<int> ExpectedWalkToTheEdge(bool backwards) {
  std::vector<int> walk = ExpectedWalk(backwards);
  const int edge = backwards ? kTabOrder.front() : kTabOrder.back();
  walk.resize(static_cast<size_t>(std::find(walk.begin(), walk.end(), edge) - walk.begin()) + 1);
  walk.push_back(0);
  return walk;
}

// The keyboard goes to the window's input box, as after a click into it.
void FocusInputBox(const Started& plugin) {
  SetActiveWindow(GetAncestor(plugin.window, GA_ROOT));
  SetFocus(plugin.Control(IDC_INPUT_BOX));
  ASSERT_EQ(GetFocus(), plugin.Control(IDC_INPUT_BOX));
}

std::wstring InputText(const Started& plugin) {
  return hostsim::ControlText(plugin.window, IDC_INPUT_BOX);
}

TEST(Keyboard, TabWalksTheFreeStandingWindowInReadingOrderAndBack) {
  Started plugin(kSidetoneOn);
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  FocusInputBox(plugin);
  hostsim::TypeText(plugin.Control(IDC_INPUT_BOX), L"abc");
  // Idle: Stop and Repeat are disabled and skipped, as a dialog skips them.
  ASSERT_FALSE(IsWindowEnabled(plugin.Control(IDC_STOP_BUTTON)));
  ASSERT_FALSE(IsWindowEnabled(plugin.Control(IDC_REPEAT_BUTTON)));
  const std::vector<int> idle = {IDC_REPEAT_BUTTON, IDC_STOP_BUTTON};
  EXPECT_EQ(WalkFromTheInputBox(plugin.window, false), ExpectedWalk(false, idle));
  EXPECT_EQ(WalkFromTheInputBox(plugin.window, true), ExpectedWalk(true, idle));
  EXPECT_EQ(InputText(plugin), L"abc") << "Tab typed nothing";
  // A hidden slider is skipped too.
  ASSERT_TRUE(hostsim::ClickButton(plugin.Control(IDC_SIDETONE_CHECK)));
  FocusInputBox(plugin);
  EXPECT_EQ(WalkFromTheInputBox(plugin.window, false),
            ExpectedWalk(false, {IDC_REPEAT_BUTTON, IDC_STOP_BUTTON, IDC_SIDETONE_SLIDER}));
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// Embedded in a host button, while a text plays into a call (so Stop and
// Repeat can be pressed), the walk covers every control in reading order;
// at either end it moves on to the host's next or previous tab stop, as a
// dialog would, so the keyboard is never trapped in the plug-in's window.
TEST(Keyboard, TabWalksTheEmbeddedWindowWithEveryControlAndOnToTheHost) {
  Started plugin("{\"Window\": {\"EmbedButtonId\": 2}, \"Tts\": {\"Sidetone\": true}}", 5);
  plugin.install.InstallLibrary();
  plugin.install.InstallVoice(kVoice);
  HWND above = plugin.install.host.CreateButton(1, 440, 28);
  plugin.install.host.CreateButton(2, 440, 380);
  HWND below = plugin.install.host.CreateButton(3, 440, 28);
  // The host never tells the end of the file: the text plays for its length
  // and 5 s more.
  plugin.install.host.SetAudioErrorCountFrozen(true);
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  ASSERT_EQ(GetParent(plugin.window), plugin.install.host.ButtonHandle(2));
  ASSERT_TRUE(plugin.install.host.WaitForLog(" loaded in ", kLongWaitMs));
  FocusInputBox(plugin);
  hostsim::TypeText(plugin.Control(IDC_INPUT_BOX), L"Hello there.");
  ASSERT_TRUE(hostsim::PressKeyThroughQueue(VK_RETURN));
  const auto playing = [&] {
    return hostsim::ControlTextUtf8(plugin.window, IDC_ACTIVITY_LABEL).rfind("Playing", 0) == 0;
  };
  ASSERT_TRUE(HostSimulator::WaitUntil(playing, kLongWaitMs));
  ASSERT_TRUE(IsWindowEnabled(plugin.Control(IDC_STOP_BUTTON)));
  ASSERT_TRUE(IsWindowEnabled(plugin.Control(IDC_REPEAT_BUTTON)));
  EXPECT_EQ(WalkFromTheInputBox(plugin.window, false), ExpectedWalkToTheEdge(false));
  EXPECT_EQ(GetFocus(), below) << "Tab from the last control";
  FocusInputBox(plugin);
  EXPECT_EQ(WalkFromTheInputBox(plugin.window, true), ExpectedWalkToTheEdge(true));
  EXPECT_EQ(GetFocus(), above) << "Shift+Tab from the first control";
  // The rest of the order, from each end to the input box.
  const auto walkFrom = [&](int start, bool backwards) {
    FocusInputBox(plugin);
    SetFocus(plugin.Control(start));
    std::vector<int> walk = WalkFromTheInputBox(plugin.window, backwards);
    walk.insert(walk.begin(), start);
    return walk;
  };
  const std::vector<int> forwards = ExpectedWalk(false);
  const auto first = std::find(forwards.begin(), forwards.end(), kTabOrder.front());
  EXPECT_EQ(walkFrom(kTabOrder.front(), false), std::vector<int>(first, forwards.end()));
  const std::vector<int> backwards = ExpectedWalk(true);
  const auto last = std::find(backwards.begin(), backwards.end(), kTabOrder.back());
  EXPECT_EQ(walkFrom(kTabOrder.back(), true), std::vector<int>(last, backwards.end()));
  FocusInputBox(plugin);

  // Repeat and Stop from the keyboard (Space on the focused button, as the
  // button itself handles it, and Enter) leave the focus in the input box.
  SetFocus(plugin.Control(IDC_REPEAT_BUTTON));
  ASSERT_TRUE(hostsim::PressKeyThroughQueue(VK_RETURN));
  EXPECT_EQ(FocusedId(plugin.window), IDC_INPUT_BOX) << "after Repeat";
  SetFocus(plugin.Control(IDC_STOP_BUTTON));
  ASSERT_TRUE(hostsim::PressKeyThroughQueue(VK_SPACE));
  EXPECT_EQ(FocusedId(plugin.window), IDC_INPUT_BOX) << "after Stop";
  EXPECT_TRUE(HostSimulator::WaitUntil(
      [&] { return plugin.History().find("Hello there. [stopped]") != std::string::npos; },
      kLongWaitMs))
      << plugin.History();
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

TEST(Keyboard, CtrlTabTypesATabAndAltVReachesTheVoiceList) {
  Started plugin;
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  FocusInputBox(plugin);
  hostsim::TypeText(plugin.Control(IDC_INPUT_BOX), L"a");
  ASSERT_TRUE(hostsim::PressKeyThroughQueue(VK_TAB, kControl));
  EXPECT_EQ(FocusedId(plugin.window), IDC_INPUT_BOX);
  hostsim::TypeText(plugin.Control(IDC_INPUT_BOX), L"b");
  EXPECT_EQ(InputText(plugin), L"a\tb");
  // A tab character that comes alone (an on-screen keyboard) is typed too.
  SendMessageW(plugin.Control(IDC_INPUT_BOX), WM_CHAR, L'\t', 0);
  EXPECT_EQ(InputText(plugin), L"a\tb\t");

  ASSERT_TRUE(hostsim::PressKeyThroughQueue('V', kAlt));
  EXPECT_EQ(FocusedId(plugin.window), IDC_VOICE_COMBO);
  // Releasing Alt opened no menu: the next Tab moves on as usual.
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &info));
  EXPECT_EQ(info.flags & (GUI_INMENUMODE | GUI_SYSTEMMENUMODE | GUI_POPUPMENUMODE), 0u);
  ASSERT_TRUE(hostsim::PressKeyThroughQueue(VK_TAB));
  EXPECT_EQ(FocusedId(plugin.window), IDC_MENU_BUTTON);
  // The input box keeps its own keys: Ctrl+A selects, Escape stops, Enter sends.
  FocusInputBox(plugin);
  ASSERT_TRUE(hostsim::PressKeyThroughQueue('A', kControl));
  DWORD from = 1;
  DWORD to = 0;
  SendMessageW(plugin.Control(IDC_INPUT_BOX), EM_GETSEL, reinterpret_cast<WPARAM>(&from),
               reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 4u);
  EXPECT_EQ(InputText(plugin), L"a\tb\t") << "no character for Ctrl+A";
  ASSERT_TRUE(hostsim::PressKeyThroughQueue(VK_RETURN));
  EXPECT_EQ(InputText(plugin), L"");
  EXPECT_NE(plugin.History().find("! no voice configured - see Settings"), std::string::npos);
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// Keys sent to the input box directly, past the queue (a host that hands
// them on that way, a program typing): the box itself moves on with Tab and
// types one tab with Ctrl+Tab, though the character comes as well.
TEST(Keyboard, TheInputBoxHandlesTabSentToItDirectly) {
  Started plugin;
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  FocusInputBox(plugin);
  HWND input = plugin.Control(IDC_INPUT_BOX);
  hostsim::TypeText(input, L"a");
  hostsim::PressKey(input, VK_TAB, kControl, L'\t');
  EXPECT_EQ(InputText(plugin), L"a\t");
  EXPECT_EQ(FocusedId(plugin.window), IDC_INPUT_BOX);
  hostsim::PressKey(input, VK_TAB, kNoModifiers, L'\t');
  EXPECT_EQ(FocusedId(plugin.window), IDC_SEND_BUTTON);
  FocusInputBox(plugin);
  hostsim::PressKey(input, VK_TAB, kShift, L'\t');
  EXPECT_EQ(FocusedId(plugin.window), IDC_QUICK_TEXT_FIRST + 5);
  EXPECT_EQ(InputText(plugin), L"a\t") << "no tab from Tab or Shift+Tab";
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// The items of a menu, without their mnemonic marks ("Select All").
std::vector<std::wstring> MenuItems(HMENU menu) {
  std::vector<std::wstring> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[64] = {};
    if (GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION) <= 0) continue;
    std::wstring item = text;
    item.erase(std::remove(item.begin(), item.end(), L'&'), item.end());
    items.push_back(item);
  }
  return items;
}

// The first item of the menu that a key opens, the menu closed again
// unchosen; empty when no menu opened.
std::wstring FirstItemOfMenuOpenedBy(UINT key, unsigned modifiers) {
  std::wstring first;
  hostsim::DialogScript script({hostsim::MenuStep([&](HWND menuWindow) {
                                 const auto items = MenuItems(hostsim::MenuOfWindow(menuWindow));
                                 if (!items.empty()) first = items.front();
                                 hostsim::DismissMenu(menuWindow);
                               })},
                               5000);
  EXPECT_TRUE(hostsim::PressKeyThroughQueue(key, modifiers));
  HostSimulator::WaitUntil([&] { return script.Finished(); }, 5000);
  return first;
}

// Shift+F10 and the menu key open the menu of where the focus is: an
// edit's own (Undo, Cut, Copy, Paste, Delete, Select All) in the input box
// and the history, a quick text's on its button, the "..." menu elsewhere;
// Alt+M opens the "..." menu from anywhere, the input box too.
TEST(Keyboard, ShiftF10AndTheMenuKeyOpenTheMenuOfTheFocusAndAltMTheParlixMenu) {
  Started plugin("{\"Tts\": {\"QuickTexts\": [{\"Text\": \"Yes.\"}]}}");
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  struct Case {
    const char* name;
    int focus;
    UINT key;
    unsigned modifiers;
    std::wstring firstItem;
  };
  const Case cases[] = {
      {"Shift+F10 in the input box", IDC_INPUT_BOX, VK_F10, kShift, L"Undo"},
      {"menu key in the input box", IDC_INPUT_BOX, VK_APPS, kNoModifiers, L"Undo"},
      {"Shift+F10 in the history", IDC_HISTORY_LOG, VK_F10, kShift, L"Undo"},
      {"menu key in the history", IDC_HISTORY_LOG, VK_APPS, kNoModifiers, L"Undo"},
      {"Alt+M in the input box", IDC_INPUT_BOX, 'M', kAlt, L"Settings..."},
      {"Alt+M in the history", IDC_HISTORY_LOG, 'M', kAlt, L"Settings..."},
      {"Alt+M on a quick text", IDC_QUICK_TEXT_FIRST, 'M', kAlt, L"Settings..."},
      {"menu key on the voice list", IDC_VOICE_COMBO, VK_APPS, kNoModifiers, L"Settings..."},
      {"Shift+F10 on Send", IDC_SEND_BUTTON, VK_F10, kShift, L"Settings..."},
      // A quick text button keeps its own menu, the only way from the
      // keyboard to edit or clear it.
      {"menu key on a quick text", IDC_QUICK_TEXT_FIRST, VK_APPS, kNoModifiers, L"Send"},
      {"Shift+F10 on a quick text", IDC_QUICK_TEXT_FIRST + 3, VK_F10, kShift, L"Send"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusInputBox(plugin);
    SetFocus(plugin.Control(c.focus));
    EXPECT_EQ(FirstItemOfMenuOpenedBy(c.key, c.modifiers), c.firstItem);
    // The release of F10 opened no system menu.
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &info));
    EXPECT_EQ(info.flags & (GUI_INMENUMODE | GUI_SYSTEMMENUMODE | GUI_POPUPMENUMODE), 0u);
  }

  // The input box's menu is the edit's own and does its work: all of it,
  // Select All among it.
  FocusInputBox(plugin);
  hostsim::TypeText(plugin.Control(IDC_INPUT_BOX), L"abc");
  SendMessageW(plugin.Control(IDC_INPUT_BOX), EM_SETSEL, 1, 1);
  std::vector<std::wstring> items;
  hostsim::DialogScript selectAll({hostsim::MenuStep([&](HWND menuWindow) {
    HMENU menu = hostsim::MenuOfWindow(menuWindow);
    items = MenuItems(menu);
    const int last = GetMenuItemCount(menu) - 1;
    if (!hostsim::ChooseMenuItem(menuWindow, GetMenuItemID(menu, last))) {
      hostsim::DismissMenu(menuWindow);
    }
  })});
  ASSERT_TRUE(hostsim::PressKeyThroughQueue(VK_F10, kShift));
  HostSimulator::WaitUntil([&] { return selectAll.Finished(); }, 5000);
  HostSimulator::PumpMessages(100);
  EXPECT_EQ(items, (std::vector<std::wstring>{L"Undo", L"Cut", L"Copy", L"Paste", L"Delete",
                                              L"Select All"}));
  DWORD from = 1;
  DWORD to = 0;
  SendMessageW(plugin.Control(IDC_INPUT_BOX), EM_GETSEL, reinterpret_cast<WPARAM>(&from),
               reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 3u);
  EXPECT_EQ(InputText(plugin), L"abc");
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// A window procedure that counts the host window's requests to open its
// menu from the keyboard (F10 or Alt let go), and opens none.
WNDPROC g_hostWindowProc = nullptr;
int g_hostKeyMenus = 0;
LRESULT CALLBACK CountingHostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) {
    ++g_hostKeyMenus;
    return 0;
  }
  return CallWindowProcW(g_hostWindowProc, window, message, wParam, lParam);
}

// With a real keyboard the menu that Shift+F10 opens is up before F10 is
// let go, and the menu's own loop takes the release. The plug-in kept that
// release from the window; it must not keep the release of a later F10,
// which belongs to the host (its menu bar).
TEST(Keyboard, AKeyReleaseTakenByTheMenuIsForgottenSoTheNextF10ReachesTheHost) {
  Started plugin("{\"Window\": {\"EmbedButtonId\": 1}}");
  plugin.install.host.CreateButton(1, 440, 380);
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  HWND host = plugin.install.host.HostWindowHandle();
  g_hostWindowProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingHostWindowProc)));
  struct Case {
    const char* name;
    int focus;
  };
  const Case cases[] = {
      {"the Parlix menu, from Send", IDC_SEND_BUTTON},
      {"the edit's menu, from the input box", IDC_INPUT_BOX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusInputBox(plugin);
    HWND focus = plugin.Control(c.focus);
    SetFocus(focus);
    // A plain F10 reaches the host to begin with.
    g_hostKeyMenus = 0;
    ASSERT_TRUE(hostsim::PressKeyThroughQueue(VK_F10));
    EXPECT_EQ(g_hostKeyMenus, 1) << "before";
    hostsim::DialogScript script({hostsim::MenuStep([&](HWND) {
      hostsim::PostKeyReleases(focus, VK_F10, kShift);
      PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 1);  // after the releases, it closes the menu
    })});
    ASSERT_TRUE(hostsim::PressKeyDownThroughQueue(VK_F10, kShift));
    HostSimulator::WaitUntil([&] { return script.Finished(); }, 5000);
    HostSimulator::PumpMessages(100);
    EXPECT_TRUE(script.Finished()) << script.Problems();
    EXPECT_EQ(hostsim::FindThreadWindow(L"", hostsim::kMenuClass), nullptr) << "the menu closed";
    g_hostKeyMenus = 0;
    ASSERT_TRUE(hostsim::PressKeyThroughQueue(VK_F10));
    EXPECT_EQ(g_hostKeyMenus, 1) << "after the menu";
  }
  SetWindowLongPtrW(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_hostWindowProc));
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// Every command leaves the keyboard in the input box, wherever it was.
TEST(Keyboard, AfterEveryCommandTheFocusIsInTheInputBox) {
  Started plugin(
      "{\"Tts\": {\"QuickTextClickSends\": true, \"QuickTexts\": [{\"Text\": \"Yes.\"}, {}]}}");
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  HWND window = plugin.window;
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<hostsim::DialogStep> answers;  // for the dialogs the command opens
  };
  const auto cancel = [](HWND dialog) { hostsim::PostClick(dialog, IDCANCEL); };
  const auto ok = [](HWND dialog) { hostsim::PostClick(dialog, IDOK); };
  const Case cases[] = {
      {"Send",
       [&] {
         hostsim::TypeText(plugin.Control(IDC_INPUT_BOX), L"x");
         hostsim::ClickButton(plugin.Control(IDC_SEND_BUTTON));
       },
       {}},
      {"Clear log", [&] { hostsim::ClickButton(plugin.Control(IDC_CLEAR_LOG_BUTTON)); }, {}},
      {"Enter on Clear log",
       [&] {
         SetFocus(plugin.Control(IDC_CLEAR_LOG_BUTTON));
         hostsim::PressKeyThroughQueue(VK_RETURN);
       },
       {}},
      {"a quick text that speaks",
       [&] { hostsim::ClickButton(plugin.Control(IDC_QUICK_TEXT_FIRST)); },
       {}},
      {"an empty quick text's dialog",
       [&] { hostsim::ClickButton(plugin.Control(IDC_QUICK_TEXT_FIRST + 1)); },
       {{L"Quick text button", cancel}}},
      {"the settings dialog", [&] { hostsim::SendCommand(window, IDM_SETTINGS); },
       {{L"Parlix settings", cancel}}},
      {"the About box", [&] { hostsim::SendCommand(window, IDM_ABOUT); }, {{L"About", ok}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusInputBox(plugin);
    SetFocus(plugin.Control(IDC_HISTORY_LOG));  // the focus starts elsewhere
    hostsim::DialogScript script(c.answers);
    c.act();
    HostSimulator::PumpMessages(0);
    EXPECT_TRUE(script.Finished()) << script.Problems();
    EXPECT_EQ(FocusedId(window), IDC_INPUT_BOX);
  }
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// A window procedure that counts the keys a host button receives.
WNDPROC g_buttonProc = nullptr;
std::vector<UINT> g_hostKeys;
LRESULT CALLBACK CountingButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
    g_hostKeys.push_back(static_cast<UINT>(wParam));
  }
  return CallWindowProcW(g_buttonProc, window, message, wParam, lParam);
}

TEST(Keyboard, TheHostsOwnWindowsGetTheirKeysUntouched) {
  Started plugin;
  HWND hostButton = plugin.install.host.CreateButton(1, 200, 30);
  ASSERT_NE(hostButton, nullptr);
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  g_hostKeys.clear();
  g_buttonProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      hostButton, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingButtonProc)));
  SetActiveWindow(plugin.install.host.HostWindowHandle());
  SetFocus(hostButton);
  ASSERT_EQ(GetFocus(), hostButton);
  hostsim::PressKeyThroughQueue(VK_TAB);
  hostsim::PressKeyThroughQueue('V', kAlt);
  hostsim::PressKeyThroughQueue(VK_APPS);
  hostsim::PressKeyThroughQueue(VK_RETURN);
  HostSimulator::PumpMessages(200);
  EXPECT_EQ(GetFocus(), hostButton);
  EXPECT_EQ(hostsim::FindThreadWindow(L"", hostsim::kMenuClass), nullptr) << "no menu opened";
  // Each key reached the host's button (after its modifier's own press).
  EXPECT_EQ(g_hostKeys, (std::vector<UINT>{VK_TAB, VK_MENU, 'V', VK_APPS, VK_RETURN}));
  EXPECT_TRUE(plugin.install.host.ButtonClicks().empty()) << "Enter is no click for the host";
  SetWindowLongPtrW(hostButton, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_buttonProc));
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

}  // namespace
