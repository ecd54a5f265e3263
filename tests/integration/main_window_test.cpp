// The plug-in's main window through the built DLL: its controls and layout,
// placement repair, the menu and About box, the keyboard rules of the input
// box, the sidetone controls, the history limit, embedding into a host
// button, and replies from the host that make no sense.
#include "DialogDriver.h"
#include "MainLayout96.h"
#include "StartedPlugin.h"
#include "TestConfig.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

using hostsim::CallEvent;
using hostsim::HostSimulator;
using testing_support::Started;
namespace ui = hostsim::parlix_ui;

namespace {

constexpr DWORD kWaitMs = 30000;  // guards against hangs only

std::string Utf8(const std::wstring& text) { return hostsim::ToUtf8(text); }

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The part must not be empty, because an empty string matches at every position.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Resizes a top-level window so that its client area gets the given size.
void SetClientSize(HWND window, int width, int height) {
  // The rectangle starts as the wanted client area and is grown outwards by the frame and caption,
  // which usually makes left and top negative. The window size is therefore right minus left and
  // bottom minus top, not right and bottom alone. FALSE says that the window has no menu bar.
  RECT rect = {0, 0, width, height};
  AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
  SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Controls and layout --------------------------------------------------------

TEST(MainWindow, ControlsAreCreatedAsSpecifiedAndLaidOut) {
  Started plugin;
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  EXPECT_EQ(hostsim::WindowText(plugin.window), L"Vrel text-to-speech");
  EXPECT_EQ(GetParent(plugin.window), nullptr);
  const LONG style = GetWindowLongW(plugin.window, GWL_STYLE);
  // WS_OVERLAPPEDWINDOW is a group of several bits, so the masked value is compared with the whole
  // group. A plain truth test would pass with just one of them set.
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
  EXPECT_TRUE(style & WS_CLIPCHILDREN);
  EXPECT_TRUE(GetWindowLongW(plugin.window, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);

  // One row for each control. A null text means that the text is not compared, and style holds
  // only the bits that have to be present.
  struct Control {
    int id;
    const wchar_t* className;
    const wchar_t* text;
    LONG style;
  };
  const Control controls[] = {
      // The combo box hands WS_VSCROLL on to its drop-down list.
      {IDC_VOICE_COMBO, L"ComboBox", nullptr, CBS_DROPDOWNLIST | WS_TABSTOP},
      {IDC_STATUS_LABEL, L"Static", L"No voice - Settings / Download voices",
       SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_ENDELLIPSIS},
      {IDC_MENU_BUTTON, L"Button", L"...", WS_TABSTOP},
      {IDC_HISTORY_LOG, L"Edit", L"",
       ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL | WS_TABSTOP},
      {IDC_ACTIVITY_LABEL, L"Static", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_ENDELLIPSIS},
      {IDC_CLEAR_LOG_BUTTON, L"Button", L"Clear log", WS_TABSTOP},
      {IDC_REPEAT_BUTTON, L"Button", L"Repeat", WS_TABSTOP},
      {IDC_STOP_BUTTON, L"Button", L"Stop", WS_TABSTOP},
      {IDC_INPUT_BOX, L"Edit", L"",
       ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP},
      {IDC_SEND_BUTTON, L"Button", L"Send", WS_TABSTOP},
      {IDC_SEND_ON_ENTER_CHECK, L"Button", L"[Enter] to send", BS_AUTOCHECKBOX | WS_TABSTOP},
      {IDC_SIDETONE_CHECK, L"Button", L"Sidetone", BS_AUTOCHECKBOX | WS_TABSTOP},
      {IDC_SIDETONE_SLIDER, L"msctls_trackbar32", nullptr, TBS_NOTICKS | WS_TABSTOP},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.id);
    HWND control = plugin.Control(c.id);
    ASSERT_NE(control, nullptr);
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    // Window class names are case-insensitive in Windows, so the comparison ignores case and a
    // failure prints the name actually found.
    EXPECT_EQ(lstrcmpiW(className, c.className), 0) << Utf8(className);
    if (c.text != nullptr) {
      EXPECT_EQ(hostsim::WindowText(control), c.text);
    }
    // Extra style bits are tolerated, so this cannot show that a style is absent. Comparing with
    // the full mask matters for values such as CBS_DROPDOWNLIST, which consists of two bits that
    // mean other combo box kinds on their own.
    EXPECT_EQ(GetWindowLongW(control, GWL_STYLE) & c.style, c.style);
  }
  for (int i = 0; i < ui::kQuickTextButtonCount; ++i) {
    EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_QUICK_TEXT_FIRST + i), L"+");
  }
  EXPECT_TRUE(hostsim::IsChecked(plugin.Control(IDC_SEND_ON_ENTER_CHECK)));
  EXPECT_FALSE(hostsim::IsChecked(plugin.Control(IDC_SIDETONE_CHECK)));
  EXPECT_FALSE(IsWindowVisible(plugin.Control(IDC_SIDETONE_SLIDER)));
  EXPECT_FALSE(IsWindowEnabled(plugin.Control(IDC_STOP_BUTTON)));
  EXPECT_FALSE(IsWindowEnabled(plugin.Control(IDC_REPEAT_BUTTON)));

  // Client 388 x 400: voice list 232 wide, quick text buttons 60 wide.
  SetClientSize(plugin.window, 388, 400);
  // The fixed numbers below hold for this width alone, so a different width ends the test here.
  // The height is read back instead, and the vertical expectations are worked out from what the
  // window really got.
  ASSERT_EQ(hostsim::ClientSize(plugin.window).cx, 388);
  const int w = 388;
  const int h = hostsim::ClientSize(plugin.window).cy;
  const RECT combo = hostsim::ChildRect(plugin.Control(IDC_VOICE_COMBO));
  EXPECT_EQ(combo.left, 4);
  EXPECT_EQ(combo.right - combo.left, 232);
  for (int i = 0; i < ui::kQuickTextButtonCount; ++i) {
    const RECT button = hostsim::ChildRect(plugin.Control(IDC_QUICK_TEXT_FIRST + i));
    // Each button is 60 wide with a gap of 4, which gives steps of 64: the left edges are 4, 68,
    // 132 and so on.
    EXPECT_EQ(button.left, 4 + 64 * i);
    EXPECT_EQ(button.right - button.left, 60);
    // At a client height of 400 the buttons start at 400 - 112 - 28 = 260.
    EXPECT_EQ(button.top, h - 112 - 28) << "above the row of predicted words";
  }
  const std::vector<testing_support::PlacedControl> placed =
      testing_support::ExpectedLayoutAt96Dpi(w, h, true);
  // The checks above cover a few edges by hand; this compares all four edges of each control that
  // the layout helper lists for the same client size.
  for (const auto& p : placed) {
    SCOPED_TRACE(p.id);
    const RECT rect = hostsim::ChildRect(plugin.Control(p.id));
    EXPECT_EQ(rect.left, p.rect.left);
    EXPECT_EQ(rect.top, p.rect.top);
    EXPECT_EQ(rect.right, p.rect.right);
    EXPECT_EQ(rect.bottom, p.rect.bottom);
  }

  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(IsWindowVisible(plugin.Control(IDC_PREDICTION_FIRST + i)));
  }
  // Without the quick text row the log reaches down to H - 146, less the
  // row of predicted words.
  hostsim::SendCommand(plugin.window, IDM_SHOW_QUICK_TEXTS);
  EXPECT_FALSE(IsWindowVisible(plugin.Control(IDC_QUICK_TEXT_FIRST)));
  // The terms add up to h - 144, so a client height of 400 puts the bottom of the log at 256.
  EXPECT_EQ(hostsim::ChildRect(plugin.Control(IDC_HISTORY_LOG)).bottom, h - 112 - 34 + 30 - 28);
  // The window cannot shrink below 300 x 250, and closing only minimises.
  MINMAXINFO info = {};
  // Asking the window directly reads its limits without resizing it, so the layout stays as it is.
  // The structure starts zeroed, so 300 and 250 must have been filled in while the message was
  // handled.
  SendMessageW(plugin.window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 300);
  EXPECT_EQ(info.ptMinTrackSize.y, 250);
  // SendMessage returns after the window has handled the close, so its state can be checked at
  // once. This comes after the layout checks because a minimised window no longer has the client
  // area they measure.
  SendMessageW(plugin.window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(plugin.window));
  EXPECT_TRUE(IsIconic(plugin.window));
  ASSERT_EQ(plugin.install.host.Stop(), 0);
  EXPECT_FALSE(IsWindow(plugin.window));
  // Stopping removes the window as well, but that log line is reserved for a window that dies with
  // its host button.
  EXPECT_FALSE(Contains(plugin.install.host.LogText(), "destroyed together"));
}

TEST(MainWindow, StoredPlacementIsRepairedBeforeTheWindowOpens) {
  // The virtual screen spans all monitors, and its origin can be negative when a monitor lies left
  // of or above the primary one. The expected positions are therefore built from vx and vy instead
  // of from zero.
  const int vx = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  struct Case {
    const char* name;
    int x, y, width, height;
    RECT expected;
  };
  // Size and position are repaired separately, and each axis on its own. A width of 299 or of more
  // than the virtual screen becomes 420 (100 to 520), and a height of 219 becomes 360 (120 to
  // 480). An x that leaves 49 pixels on the screen becomes vx + 30 while y stays 120, and a y one
  // pixel above the screen becomes vy + 30 while x stays 100.
  const Case cases[] = {
      {"kept", 100, 120, 500, 400, {100, 120, 600, 520}},
      {"too narrow", 100, 120, 299, 400, {100, 120, 520, 520}},
      {"wider than the screen", 100, 120, vw + 1, 400, {100, 120, 520, 520}},
      {"too low", 100, 120, 500, 219, {100, 120, 600, 480}},
      {"off to the right", vx + vw - 49, 120, 500, 400, {vx + 30, 120, vx + 530, 520}},
      {"above the screen", 100, vy - 1, 500, 400, {100, vy + 30, 600, vy + 430}},
      {"far away", 2000000000, -2000000000, 500, 400, {vx + 30, vy + 30, vx + 530, vy + 430}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts its own plug-in with its own settings, so no placement carries over. The
    // far values of two thousand million still fit a 32-bit int, even after the width or height is
    // added.
    Started plugin("{\"Window\": {\"X\": " + std::to_string(c.x) + ", \"Y\": " +
                   std::to_string(c.y) + ", \"Width\": " + std::to_string(c.width) +
                   ", \"Height\": " + std::to_string(c.height) + "}}");
    plugin.Start();
    ASSERT_NE(plugin.window, nullptr);
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    ASSERT_TRUE(GetWindowPlacement(plugin.window, &placement));
    // rcNormalPosition is the restored rectangle whatever state the window is shown in, so the
    // comparison does not depend on how it opened.
    EXPECT_EQ(placement.rcNormalPosition.left, c.expected.left);
    EXPECT_EQ(placement.rcNormalPosition.top, c.expected.top);
    EXPECT_EQ(placement.rcNormalPosition.right, c.expected.right);
    EXPECT_EQ(placement.rcNormalPosition.bottom, c.expected.bottom);
    ASSERT_EQ(plugin.install.host.Stop(), 0);
  }
}

TEST(MainWindow, AMaximizedWindowReopensMaximizedAndKeepsItsNormalRectangle) {
  Started plugin(
      "{\"Window\": {\"X\": 50, \"Y\": 60, \"Width\": 500, \"Height\": 400, \"Maximized\": true}}");
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  EXPECT_TRUE(IsZoomed(plugin.window));
  ASSERT_EQ(plugin.install.host.Stop(), 0);
  // The file is read after the stop. Width 500 and X 50 show that the normal rectangle was saved
  // and not the screen-sized one of the maximised window.
  std::string saved;
  ASSERT_TRUE(testing_support::ReadFileBytes(plugin.install.profileDir + L"\\Parlix.cfg", saved));
  EXPECT_TRUE(Contains(saved, "\"Maximized\" : true")) << saved;
  EXPECT_TRUE(Contains(saved, "\"Width\" : 500")) << saved;
  EXPECT_TRUE(Contains(saved, "\"X\" : 50")) << saved;
}

// ---- Menu and About box -----------------------------------------------------------

struct MenuItem {
  std::wstring text;  // empty for a separator
  bool checked = false;
};

// The main menu as it opens from the "..." button; closed again unchosen.
std::vector<MenuItem> MainMenuOf(HWND window) {
  std::vector<MenuItem> items;
  // The script has to be in place before the command is sent, because an open menu runs its own
  // message loop and the command does not return until the menu closes. The callback fills items
  // during that time, so the list is complete when SendCommand comes back.
  hostsim::DialogScript script({hostsim::MenuStep([&](HWND menuWindow) {
    HMENU menu = hostsim::MenuOfWindow(menuWindow);
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      // Items are read by position. A separator has no string, so its buffer keeps the zeroes it
      // started with and the entry gets the empty text that stands for a separator.
      wchar_t text[128] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
      const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
      items.push_back({text, (state & MF_CHECKED) != 0});
    }
    hostsim::DismissMenu(menuWindow);
  })});
  hostsim::SendCommand(window, IDC_MENU_BUTTON);
  EXPECT_TRUE(script.Finished()) << script.Problems();
  return items;
}

std::vector<std::wstring> Texts(const std::vector<MenuItem>& items) {
  std::vector<std::wstring> texts;
  for (const MenuItem& item : items) texts.push_back(item.text);
  return texts;
}

TEST(MainWindow, MainMenuTogglesAndAboutBox) {
  Started plugin;
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  std::vector<MenuItem> menu = MainMenuOf(plugin.window);
  EXPECT_EQ(Texts(menu),
            (std::vector<std::wstring>{L"Settings...", L"Conversation...", L"Speak greeting",
                                       L"Clear log", L"Always on top", L"Show voice name in log",
                                       L"Show quick text buttons", L"Forget what Parlix learned",
                                       L"", L"About..."}));
  // The size is asserted before indexing, as a shorter menu would make the next lines read past
  // the end. Positions 4, 5 and 6 are "Always on top", "Show voice name in log" and "Show quick
  // text buttons".
  ASSERT_EQ(menu.size(), 10u);
  EXPECT_FALSE(menu[4].checked);
  EXPECT_TRUE(menu[5].checked);
  EXPECT_TRUE(menu[6].checked);

  // (Wine without a window manager keeps no topmost state, so the toggles
  // are observed through the menu and the settings file.)
  hostsim::SendCommand(plugin.window, IDM_ALWAYS_ON_TOP);
  hostsim::SendCommand(plugin.window, IDM_SHOW_VOICE_NAME);
  menu = MainMenuOf(plugin.window);
  ASSERT_EQ(menu.size(), 10u);
  EXPECT_TRUE(menu[4].checked);
  EXPECT_FALSE(menu[5].checked);

  std::wstring about;
  // The message box is modal, so the script that reads its text and presses OK must exist before
  // the command opens it. The text is copied out first, since it is gone once the box closes.
  hostsim::DialogScript box({{L"About", [&](HWND dialog) {
                                about = hostsim::MessageBoxText(dialog);
                                hostsim::PostClick(dialog, IDOK);
                              }}});
  hostsim::SendCommand(plugin.window, IDM_ABOUT);
  ASSERT_TRUE(box.Finished()) << box.Problems();
  // The whole text is compared, line breaks and both paths included, so a change to the wording of
  // the box has to be made here as well. PARLIX_PROJECT_VERSION must be a string literal, because
  // it is joined to its neighbours at compile time.
  const std::wstring expected =
      L"Vrel text-to-speech plugin " PARLIX_PROJECT_VERSION "\r\n\r\nSpeech synthesis: sherpa-onnx "
      L"(Apache-2.0) with "
      L"onnxruntime;\r\nvoices: Piper / other models, see model licenses.\r\n\r\nRequired "
      L"sherpa-onnx version: 1.13.8 (32-bit)\r\nData directory:\r\n" +
      plugin.install.dataDir + L"\r\n\r\nConfiguration:\r\n" + plugin.install.profileDir +
      L"\\Parlix.cfg";
  EXPECT_EQ(about, expected);
  ASSERT_EQ(plugin.install.host.Stop(), 0);
  std::string saved;
  ASSERT_TRUE(testing_support::ReadFileBytes(plugin.install.profileDir + L"\\Parlix.cfg", saved));
  // The blanks around the colon belong to the searched text, so this also depends on how the
  // settings writer formats its output.
  EXPECT_TRUE(Contains(saved, "\"AlwaysOnTop\" : true")) << saved;
  EXPECT_TRUE(Contains(saved, "\"ShowVoiceInHistory\" : false")) << saved;
}

// ---- Keyboard ---------------------------------------------------------------------

TEST(MainWindow, InputBoxKeys) {
  Started plugin;
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  HWND input = plugin.Control(IDC_INPUT_BOX);
  const std::string noVoice = "! no voice configured - see Settings";

  // Blanks only: nothing is sent and the box keeps them.
  hostsim::TypeText(input, L" \t");
  hostsim::PressKey(input, VK_RETURN, hostsim::kShift, L'\r');
  hostsim::PressEnter(input);
  // Shift+Enter added the line break and the plain Enter after it added nothing: the box holds a
  // blank, a tab and one CR LF.
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_INPUT_BOX), L" \t\r\n");
  EXPECT_EQ(plugin.History(), "");

  // Shift+Enter breaks the line, Enter sends (without a voice: an error line).
  SetWindowTextW(input, L"");
  hostsim::TypeText(input, L"a");
  hostsim::PressKey(input, VK_RETURN, hostsim::kShift, L'\r');
  hostsim::TypeText(input, L"b");
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_INPUT_BOX), L"a\r\nb");
  // Ctrl+A normally also produces the character with code 1, which is passed along here. The box
  // has to select everything and swallow that character, since typing it would replace the
  // selection.
  hostsim::PressKey(input, 'A', hostsim::kControl, 1);
  // The start values 1 and 0 are the reverse of a real selection, so they cannot pass if the
  // message leaves them untouched. The text "a", CR, LF, "b" has four units, hence a selection
  // from 0 to 4.
  DWORD from = 1;
  DWORD to = 0;
  SendMessageW(input, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 4u);
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_INPUT_BOX), L"a\r\nb") << "no character";
  // The text is still fully selected here. Enter must send it and not replace it with a line
  // break, and the box is emptied although no voice could speak it.
  hostsim::PressEnter(input);
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_INPUT_BOX), L"");
  EXPECT_EQ(Count(plugin.History(), noVoice), 1u);

  // Enter to send off: Enter breaks the line, only the Send button sends.
  ASSERT_TRUE(hostsim::ClickButton(plugin.Control(IDC_SEND_ON_ENTER_CHECK)));
  hostsim::TypeText(input, L"c");
  hostsim::PressEnter(input);
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_INPUT_BOX), L"c\r\n");
  EXPECT_EQ(Count(plugin.History(), noVoice), 1u);
  ASSERT_TRUE(hostsim::ClickButton(plugin.Control(IDC_SEND_BUTTON)));
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_INPUT_BOX), L"");
  EXPECT_EQ(Count(plugin.History(), noVoice), 2u);
  // Clicking Send must not leave the focus on the button, so that the person can go on typing.
  EXPECT_EQ(GetFocus(), input);

  // The history's lines carry their time; Clear log empties it.
  const std::string history = plugin.History();
  // A shorter history would make the substr calls below throw or compare too little.
  ASSERT_GE(history.size(), 11u);
  // The prefix has the form [hh:mm:ss] and a blank, 11 characters in all. The bracket is at 0, the
  // colons at 3 and 6, and the closing bracket with its blank at 9 and 10; the digits themselves
  // are not checked.
  EXPECT_EQ(history.substr(0, 1) + history.substr(3, 1) + history.substr(6, 1) +
                history.substr(9, 2),
            "[::] ");
  ASSERT_TRUE(hostsim::ClickButton(plugin.Control(IDC_CLEAR_LOG_BUTTON)));
  EXPECT_EQ(plugin.History(), "");
  ASSERT_EQ(plugin.install.host.Stop(), 0);
  // The check box's change reaches the settings file at stop.
  std::string saved;
  ASSERT_TRUE(testing_support::ReadFileBytes(plugin.install.profileDir + L"\\Parlix.cfg", saved));
  EXPECT_TRUE(Contains(saved, "\"SendOnEnter\" : false")) << saved;
}

TEST(MainWindow, HistoryNeverExceedsItsLimit) {
  // A quick text whose voice is missing logs an error naming the voice; a
  // long name makes long lines.
  std::string name;
  while (name.size() < 3000) name += "a long voice name ";
  Started plugin("{\"Tts\": {\"QuickTexts\": [{\"Text\": \"hi\", \"Voice\": \"" + name + "\"}]}}");
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  HWND input = plugin.Control(IDC_INPUT_BOX);
  // The name is 167 repetitions of 18 characters, 3006 in all, and the message with its time and
  // line break comes to 3060. Twenty-five of them make 76500 units, which is over the limit, so
  // the oldest lines have to be dropped on the way.
  for (int i = 0; i < 25; ++i) hostsim::PressKey(input, '1', hostsim::kControl, 0);
  const std::string history = plugin.History();
  const std::string line = "! voice \"" + name + "\" of quick text button not found\r\n";
  // The limit is measured on the wide text, in UTF-16 units. The lines are plain ASCII, so their
  // UTF-8 length is the same and the division below can use it.
  EXPECT_LE(hostsim::ControlText(plugin.window, IDC_HISTORY_LOG).size(), 65536u);
  EXPECT_EQ(history.substr(0, 1), "[") << "begins at a line start";
  // The newest line must be whole and at the end, so trimming takes from the front. Twenty-one
  // lines need 64260 units, while a twenty-second would bring the log to 67320.
  EXPECT_EQ(history.substr(history.size() - line.size()), line);
  // Only whole lines of 3066 units are kept: 21 of them fit into 65536.
  EXPECT_EQ(Count(history, line), 65536u / (11 + line.size()));
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// ---- Sidetone -----------------------------------------------------------------------

TEST(MainWindow, SidetoneCheckBoxAndSlider) {
  Started plugin(std::string(), 5);
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  EXPECT_TRUE(plugin.Sent("Sidetone").empty());
  ASSERT_TRUE(hostsim::ClickButton(plugin.Control(IDC_SIDETONE_CHECK)));
  EXPECT_TRUE(IsWindowVisible(plugin.Control(IDC_SIDETONE_SLIDER)));
  // Switching on sends the starting level of 50 together with the state, in a single message for
  // call 5.
  EXPECT_EQ(plugin.Sent("Sidetone"),
            std::vector<std::string>{"{\"level\":50,\"state\":true,\"uid\":5}"});
  // A drag tells the host only the final level.
  hostsim::DragSlider(plugin.Control(IDC_SIDETONE_SLIDER), 120);
  EXPECT_EQ(plugin.Sent("Sidetone").back(), "{\"level\":120,\"state\":true,\"uid\":5}");
  // One message came from switching on, so the drag may add two at most, however many positions
  // the slider passes through.
  EXPECT_LE(plugin.Sent("Sidetone").size(), 3u);
  EXPECT_EQ(plugin.install.host.Call(5)->sidetoneLevel, 120);
  ASSERT_TRUE(hostsim::ClickButton(plugin.Control(IDC_SIDETONE_CHECK)));
  EXPECT_FALSE(IsWindowVisible(plugin.Control(IDC_SIDETONE_SLIDER)));
  // Switching off still carries the level, so the 120 chosen before is not lost when the box is
  // checked again.
  EXPECT_EQ(plugin.Sent("Sidetone").back(), "{\"level\":120,\"state\":false,\"uid\":5}");
  EXPECT_FALSE(plugin.install.host.Call(5)->sidetoneOn);
  // On again, then stop switches it off.
  ASSERT_TRUE(hostsim::ClickButton(plugin.Control(IDC_SIDETONE_CHECK)));
  // Clearing the records leaves only what the stop itself sends. Comparing the whole list then
  // demands exactly one message, the one that switches the sidetone off.
  plugin.install.host.ClearRecords();
  ASSERT_EQ(plugin.install.host.Stop(), 0);
  EXPECT_EQ(plugin.Sent("Sidetone"),
            std::vector<std::string>{"{\"level\":120,\"state\":false,\"uid\":5}"});
}

// ---- Embedding ----------------------------------------------------------------------

TEST(MainWindow, EmbeddedWindowFillsTheButtonFollowsItAndComesBack) {
  Started plugin("{\"Window\": {\"EmbedButtonId\": 3}}");
  // The button exists before the start, so the window is embedded straight away and there is no
  // wait before its parent is checked.
  HWND button = plugin.install.host.CreateButton(3, 420, 330);
  ASSERT_NE(button, nullptr);
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  EXPECT_EQ(GetParent(plugin.window), button);
  EXPECT_EQ(hostsim::ClientSize(plugin.window).cx, 420);
  EXPECT_EQ(hostsim::ClientSize(plugin.window).cy, 330);
  // No "Always on top" in an embedded window's menu.
  EXPECT_EQ(Texts(MainMenuOf(plugin.window)),
            (std::vector<std::wstring>{L"Settings...", L"Conversation...", L"Speak greeting",
                                       L"Clear log", L"Show voice name in log",
                                       L"Show quick text buttons", L"Forget what Parlix learned",
                                       L"", L"About..."}));

  ASSERT_TRUE(plugin.install.host.ResizeButton(3, 500, 360));
  // The window need not have followed by the time ResizeButton returns, so the test waits for both
  // dimensions.
  EXPECT_TRUE(HostSimulator::WaitUntil(
      [&] { return hostsim::ClientSize(plugin.window).cx == 500 && hostsim::ClientSize(plugin.window).cy == 360; },
      kWaitMs));

  // The host destroys the button: one line, and the window returns with it.
  ASSERT_TRUE(plugin.install.host.DestroyButton(3));
  // Windows destroys child windows together with their parent, so plugin.window is now a dead
  // handle and must not be used until it is looked up again.
  EXPECT_FALSE(IsWindow(plugin.window));
  // This leaves time for several of the plug-in's periodic checks while the button is missing. The
  // count of one afterwards shows that they do not repeat the line.
  HostSimulator::PumpMessages(1200);
  const std::string destroyed =
      "Parlix: Window destroyed together with parent button, will be recreated\n";
  EXPECT_EQ(Count(plugin.install.host.LogText(), destroyed), 1u);
  // The new button has the same ID but another size, so a client width of 300 shows that the new
  // window was fitted to it and did not reuse the old 500.
  HWND again = plugin.install.host.CreateButton(3, 300, 260);
  ASSERT_TRUE(HostSimulator::WaitUntil(
      [&] { return hostsim::FindProcessWindow(ui::kMainWindowClass) != nullptr; }, kWaitMs));
  plugin.window = hostsim::FindProcessWindow(ui::kMainWindowClass);
  EXPECT_EQ(GetParent(plugin.window), again);
  EXPECT_EQ(hostsim::ClientSize(plugin.window).cx, 300);
  ASSERT_EQ(plugin.install.host.Stop(), 0);
  EXPECT_EQ(Count(plugin.install.host.LogText(), destroyed), 1u) << "not for the plug-in's own";
}

TEST(MainWindow, EmbeddingThatFailsIsReportedOnceAndSucceedsLater) {
  Started plugin("{\"Window\": {\"EmbedButtonId\": 4}}");
  plugin.Start();
  EXPECT_EQ(plugin.window, nullptr) << "never a free-standing window";
  HostSimulator::PumpMessages(1600);  // several 500 ms checks
  const std::string failed =
      "Parlix: Cannot get window of button 4 for embedding (button exists? Lua GetButtonHandle "
      "available?)\n";
  EXPECT_EQ(Count(plugin.install.host.LogText(), failed), 1u);
  // The plug-in keeps asking for the button while it is missing, at least three times in this
  // span, yet the failure is logged once.
  EXPECT_GE(plugin.install.host.RequestsFor("RunScript").size(), 3u);
  EXPECT_EQ(plugin.install.host.RequestsFor("RunScript").front().params,
            "{\"async\":false,\"script\":\"return GetButtonHandle(4)\"}");
  HWND button = plugin.install.host.CreateButton(4, 400, 300);
  ASSERT_TRUE(HostSimulator::WaitUntil(
      [&] { return hostsim::FindProcessWindow(ui::kMainWindowClass) != nullptr; }, kWaitMs));
  plugin.window = hostsim::FindProcessWindow(ui::kMainWindowClass);
  EXPECT_EQ(GetParent(plugin.window), button);
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_STATUS_LABEL),
            L"Cannot embed window in button - check button ID");
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// A window that belongs to another thread, alive until the object goes.
class ForeignWindow {
 public:
  // The event is created before the thread that signals it. Waiting for it means that window_ and
  // threadId_, which the thread writes, are set before the constructor returns and can then be
  // read from the creating thread.
  ForeignWindow() {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &Run, this, 0, nullptr);
    WaitForSingleObject(ready_, kWaitMs);
  }
  ~ForeignWindow() {
    // WM_QUIT ends the message loop, after which the thread destroys its window and returns. The
    // handles are closed after that wait because the thread still uses the object until it ends.
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, kWaitMs);
    CloseHandle(thread_);
    CloseHandle(ready_);
  }
  HWND handle() const { return window_; }

 private:
  static DWORD WINAPI Run(void* self) {
    auto* me = static_cast<ForeignWindow*>(self);
    me->threadId_ = GetCurrentThreadId();
    me->window_ = CreateWindowExW(0, L"BUTTON", L"foreign", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                  nullptr, nullptr, nullptr, nullptr);
    MSG msg;
    // PostThreadMessageW fails for a thread without a message queue, so the queue must exist
    // before the event lets the owner go on and possibly destroy the object.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists now
    SetEvent(me->ready_);
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    // A window can be destroyed only by the thread that created it, which is why this happens here
    // and not in the destructor.
    DestroyWindow(me->window_);
    return 0;
  }
  HANDLE ready_ = nullptr;
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  HWND window_ = nullptr;
};

TEST(MainWindow, ButtonRepliesThatNameNoUsableWindowGiveNoWindow) {
  ForeignWindow foreign;
  ASSERT_NE(foreign.handle(), nullptr);
  // The handle is written as a decimal number because that is the form in which the host's reply
  // carries a button handle.
  const std::string foreignHandle = std::to_string(reinterpret_cast<uintptr_t>(foreign.handle()));
  struct Case {
    const char* name;
    int32_t code;
    std::optional<std::string> reply;
  };
  // Each reply fails at a different point: no result at all, JSON that cannot be parsed, a member
  // of the wrong type, text that is no usable number, or a number that names no window the plug-in
  // can use.
  const Case cases[] = {
      {"no such method", -3, std::nullopt},
      {"zero", 0, std::string("{\"return\":\"0\"}")},
      {"negative", 0, std::string("{\"return\":\"-12\"}")},
      {"not a number", 0, std::string("{\"return\":\"button\"}")},
      {"a number, not a text", 0, std::string("{\"return\":12}")},
      {"no live window", 0, std::string("{\"return\":\"305419896\"}")},
      {"beyond 32 bits", 0, std::string("{\"return\":\"1e300\"}")},
      {"a window of another thread", 0, "{\"return\":\"" + foreignHandle + "\"}"},
      {"not JSON", 0, std::string("{\"return\":")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Started plugin("{\"Window\": {\"EmbedButtonId\": 2}}");
    plugin.install.host.SetReply("RunScript", c.code, c.reply);
    plugin.Start();
    EXPECT_EQ(plugin.window, nullptr);
    EXPECT_EQ(Count(plugin.install.host.LogText(), "Cannot get window of button 2"), 1u);
    // No child under the foreign window shows that the plug-in did not embed itself there, even
    // though that handle belongs to a live window.
    EXPECT_EQ(GetWindow(foreign.handle(), GW_CHILD), nullptr);
    ASSERT_EQ(plugin.install.host.Stop(), 0);
  }
  // A fractional handle of a real button is cut to its integer part.
  Started plugin("{\"Window\": {\"EmbedButtonId\": 2}}");
  // The settings name button 2 but the real one has ID 7, so embedding can succeed only through
  // the handle in the reply. A handle of 1234, for example, is sent as "1234.75" and has to be
  // used as 1234.
  HWND button = plugin.install.host.CreateButton(7, 400, 300);
  plugin.install.host.SetReply(
      "RunScript", 0,
      "{\"return\":\"" + std::to_string(reinterpret_cast<uintptr_t>(button)) + ".75\"}");
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  EXPECT_EQ(GetParent(plugin.window), button);
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// ---- Nonsense from the host -------------------------------------------------------------

TEST(MainWindow, NonsenseRepliesAndEventsLeaveTheWindowWorking) {
  // Each text answers six different methods in turn, so every one of them meets broken JSON, the
  // wrong outer shape, wrong member types and numbers out of range. The uid 4294967296 is one more
  // than 32 bits can hold and would turn into 0 if it were simply cut.
  const std::vector<std::pair<const char*, std::string>> flavours = {
      {"not JSON", "{\"uid\":"},
      {"arrays", "[1,2,3]"},
      {"mistyped members",
       "{\"uid\":\"5\",\"audioErrorCount\":\"many\",\"calls\":{\"uid\":5},\"stateName\":5,"
       "\"error\":[1],\"return\":{},\"profileDir\":7}"},
      {"negative and huge numbers",
       "{\"uid\":-5,\"audioErrorCount\":1e40,\"calls\":[{\"uid\":-1,\"stateName\":"
       "\"ESTABLISHED\"},{\"uid\":4294967296,\"stateName\":\"ESTABLISHED\"}]}"},
      {"nested too deeply", std::string(50000, '[')},
  };
  for (const auto& flavour : flavours) {
    SCOPED_TRACE(flavour.first);
    Started plugin(std::string(), 5);
    // The replies are set before the start, so the requests made while starting already receive
    // them.
    for (const char* method : {"GetCalls", "GetCallAudioState", "PlayAudioFile", "SetAudioInput",
                               "Sidetone", "RunScript"}) {
      plugin.install.host.SetReply(method, 0, flavour.second);
    }
    plugin.Start();
    ASSERT_NE(plugin.window, nullptr);
    // Events for calls nobody knows, and of the wrong shapes.
    for (const char* event :
         {"{\"uid\":99,\"stateName\":\"CLOSED\"}", "{\"uid\":\"7\",\"stateName\":\"ESTABLISHED\"}",
          "{\"uid\":8,\"stateName\":[\"ESTABLISHED\"]}", "[]", "null", "{\"uid\":4294967295}"}) {
      // Each bad event is preceded by a call state sent from another thread, so the plug-in has to
      // cope with both routes in the same run.
      plugin.install.host.SendCallStateFromOtherThread(0, "");
      plugin.install.host.SendEvent("call_state", event);
    }
    // The sidetone request gets a nonsense reply as well. The text sent after it must still
    // produce the usual error line, which shows that the controls and the log go on working.
    hostsim::SendCommand(plugin.window, IDC_SIDETONE_CHECK);
    hostsim::TypeText(plugin.Control(IDC_INPUT_BOX), L"still here");
    hostsim::PressEnter(plugin.Control(IDC_INPUT_BOX));
    HostSimulator::PumpMessages(300);
    EXPECT_TRUE(IsWindow(plugin.window));
    EXPECT_TRUE(Contains(plugin.History(), "! no voice configured - see Settings"));
    ASSERT_EQ(plugin.install.host.Stop(), 0);
    // The last log line must be the normal one for a stop, so the bad input neither breaks the
    // shutdown nor causes messages after it.
    EXPECT_EQ(plugin.install.host.LogLines().back(), "Parlix: Stopped\n");
  }
}

}  // namespace
