// The plug-in at the DPI of the screen, through the built DLL. This program
// runs three times: in the usual Wine prefix (96 DPI) and in prefixes of
// their own at 144 and 192 DPI (150 % and 200 %; see tests/CMakeLists.txt),
// each naming the DPI it expects in PARLIX_EXPECTED_DPI. The main window's
// sizes, fonts and layout follow the DPI and no two controls meet; no text
// of any dialog is cut off; a window told of a new DPI lays itself out anew.
#include "StartedPlugin.h"
#include "TestSupport.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using testing_support::Started;

namespace {

UINT ExpectedDpi() {
  wchar_t value[16] = {};
  if (GetEnvironmentVariableW(L"PARLIX_EXPECTED_DPI", value, 16) == 0) return 96;
  return static_cast<UINT>(wcstoul(value, nullptr, 10));
}

UINT ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return static_cast<UINT>(dpi);
}

int Scale(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi), 96); }

LOGFONTW FontOf(HWND window) {
  LOGFONTW font = {};
  HFONT handle = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  if (handle != nullptr) GetObjectW(handle, sizeof(font), &font);
  return font;
}

std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// Where the layout puts each control for a client area at a DPI, written out
// once more: every edge at 96 DPI scaled, from the left or top, or from the
// right or bottom (w - s(...), h - s(...)). The row of predicted words is
// shown (as by default), just above the input box; what lies above it is 28
// pixels (at 96 DPI) higher.
std::vector<std::pair<int, RECT>> ExpectedPlaces(int w, int h, UINT dpi) {
  const auto s = [dpi](int value) { return Scale(value, dpi); };
  const int list = 3 * w < s(800) ? s(160) : (3 * w > s(1604) ? s(320) : 3 * w / 5);
  std::vector<std::pair<int, RECT>> places = {
      {IDC_STATUS_LABEL, {list + s(8), s(8), w - s(36), s(26)}},
      {IDC_MENU_BUTTON, {w - s(32), s(4), w - s(4), s(26)}},
      {IDC_HISTORY_LOG, {s(4), s(30), w - s(4), h - s(144 + 28)}},
      {IDC_STOP_BUTTON, {w - s(64), h - s(140 + 28), w - s(4), h - s(116 + 28)}},
      {IDC_REPEAT_BUTTON, {w - s(128), h - s(140 + 28), w - s(68), h - s(116 + 28)}},
      {IDC_CLEAR_LOG_BUTTON, {w - s(202), h - s(140 + 28), w - s(132), h - s(116 + 28)}},
      {IDC_ACTIVITY_LABEL, {s(4), h - s(136 + 28), w - s(206), h - s(118 + 28)}},
      {IDC_INPUT_BOX, {s(4), h - s(84), w - s(68), h - s(32)}},
      {IDC_SEND_BUTTON, {w - s(64), h - s(84), w - s(4), h - s(32)}},
      {IDC_SEND_ON_ENTER_CHECK, {s(4), h - s(28), s(109), h - s(4)}},
      {IDC_SIDETONE_CHECK, {s(113), h - s(28), s(188), h - s(4)}},
      {IDC_SIDETONE_SLIDER, {s(188), h - s(28), std::min(w - s(4), s(348)), h - s(4)}},
  };
  const int button = (w - s(28)) / 6;
  for (int i = 0; i < 6; ++i) {
    const int left = s(4) + i * (button + s(4));
    places.push_back(
        {IDC_QUICK_TEXT_FIRST + i, {left, h - s(112 + 28), left + button, h - s(88 + 28)}});
  }
  const int cell = std::max((w - s(4) * 6) / 5, s(10));
  for (int i = 0; i < 5; ++i) {
    const int left = s(4) + i * (cell + s(4));
    places.push_back({IDC_PREDICTION_FIRST + i, {left, h - s(112), left + cell, h - s(88)}});
  }
  return places;
}

void ExpectLaidOut(HWND window, UINT dpi) {
  const SIZE client = hostsim::ClientSize(window);
  SCOPED_TRACE("client " + std::to_string(client.cx) + " x " + std::to_string(client.cy) +
               " at " + std::to_string(dpi) + " DPI");
  for (const auto& place : ExpectedPlaces(client.cx, client.cy, dpi)) {
    SCOPED_TRACE(place.first);
    const RECT actual = hostsim::ChildRect(GetDlgItem(window, place.first));
    EXPECT_EQ(Describe(actual), Describe(place.second));
  }
  // The voice list: its left and width (its height is the font's).
  const RECT combo = hostsim::ChildRect(GetDlgItem(window, IDC_VOICE_COMBO));
  EXPECT_EQ(combo.left, Scale(4, dpi));
  EXPECT_EQ(combo.top, Scale(4, dpi));
}

// No two visible controls of the window share a pixel, and all lie inside.
void ExpectNoOverlap(HWND window) {
  std::vector<std::pair<int, RECT>> shown;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child)) shown.push_back({GetDlgCtrlID(child), hostsim::ChildRect(child)});
  }
  const SIZE client = hostsim::ClientSize(window);
  EXPECT_GE(shown.size(), 19u);
  for (size_t a = 0; a < shown.size(); ++a) {
    EXPECT_GE(shown[a].second.left, 0) << shown[a].first;
    EXPECT_GE(shown[a].second.top, 0) << shown[a].first;
    EXPECT_LE(shown[a].second.right, client.cx) << shown[a].first;
    EXPECT_LE(shown[a].second.bottom, client.cy) << shown[a].first;
    for (size_t b = a + 1; b < shown.size(); ++b) {
      RECT common;
      EXPECT_FALSE(IntersectRect(&common, &shown[a].second, &shown[b].second))
          << shown[a].first << " " << Describe(shown[a].second) << " and " << shown[b].first
          << " " << Describe(shown[b].second);
    }
  }
}

// The size of a text in a control's font (the '&' of a mnemonic takes no
// room, unless the control shows it).
SIZE TextSize(HWND control, const std::wstring& text, UINT format, int width) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT area = {0, 0, width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return SIZE{area.right - area.left, area.bottom - area.top};
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The whole text of a control fits the room it has: the rectangle of a
// static text (wrapped where it wraps), a button's face, a check box's room
// beside its box, a group box's top edge.
void ExpectTextFits(HWND control) {
  const std::wstring text = hostsim::WindowText(control);
  if (text.empty()) return;
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  RECT client = {};
  GetClientRect(control, &client);
  const std::wstring kind = ClassOf(control);
  SCOPED_TRACE(hostsim::ToUtf8(text));
  if (lstrcmpiW(kind.c_str(), L"Static") == 0) {
    if (style & (SS_ENDELLIPSIS | SS_PATHELLIPSIS | SS_WORDELLIPSIS)) return;  // cut on purpose
    const UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    const UINT wrap = (style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK;
    const SIZE size = TextSize(control, text, wrap | prefix, client.right);
    EXPECT_LE(size.cx, client.right);
    EXPECT_LE(size.cy, client.bottom);
    return;
  }
  if (lstrcmpiW(kind.c_str(), L"Button") != 0) return;
  const SIZE size = TextSize(control, text, DT_SINGLELINE, 0);
  const LONG type = style & BS_TYPEMASK;
  int room = client.right;
  if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) {
    room -= GetSystemMetrics(SM_CXMENUCHECK) + GetSystemMetrics(SM_CXEDGE);
  } else if (type == BS_GROUPBOX) {
    room -= 2 * TextSize(control, L"0", DT_SINGLELINE, 0).cx;  // the edge before and after
  } else {
    room -= 2 * GetSystemMetrics(SM_CXEDGE);  // a push button's border
  }
  EXPECT_LE(size.cx, room);
  EXPECT_LE(size.cy, client.bottom);
}

TEST(HighDpi, ThePrefixShowsTheExpectedDpi) {
  // A prefix without its setting would pass every check below at 96 DPI.
  EXPECT_EQ(ScreenDpi(), ExpectedDpi());
}

TEST(HighDpi, TheMainWindowsSizesFontAndLayoutFollowTheDpi) {
  const UINT dpi = ExpectedDpi();
  Started plugin("{\"Tts\": {\"Sidetone\": true}}");  // the slider shows
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  // A first start: the default size, at the screen's DPI.
  RECT frame = {};
  GetWindowRect(plugin.window, &frame);
  EXPECT_EQ(frame.right - frame.left, Scale(420, dpi));
  EXPECT_EQ(frame.bottom - frame.top, Scale(360, dpi));
  MINMAXINFO limits = {};
  SendMessageW(plugin.window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, Scale(300, dpi));
  EXPECT_EQ(limits.ptMinTrackSize.y, Scale(250, dpi));

  // The controls' font is the system's message font, which Wine scales to
  // the prefix's DPI as Windows does for the screen's.
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = 504;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0));
  for (int id : {IDC_VOICE_COMBO, IDC_INPUT_BOX, IDC_SEND_BUTTON, IDC_QUICK_TEXT_FIRST,
                 IDC_PREDICTION_FIRST}) {
    EXPECT_EQ(FontOf(plugin.Control(id)).lfHeight, metrics.lfMessageFont.lfHeight) << id;
  }

  ExpectLaidOut(plugin.window, dpi);
  ExpectNoOverlap(plugin.window);
  for (HWND child = GetWindow(plugin.window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    ExpectTextFits(child);
  }
  // Larger: the same layout for the new size.
  SetWindowPos(plugin.window, nullptr, 0, 0, Scale(700, dpi), Scale(520, dpi),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ExpectLaidOut(plugin.window, dpi);
  ExpectNoOverlap(plugin.window);
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// The window moved to a screen of another DPI (WM_DPICHANGED): the size the
// system suggests, a font of the new size and the layout of the new DPI; back
// again, everything is as before.
TEST(HighDpi, ANewDpiLaysTheWindowOutAgain) {
  const UINT dpi = ExpectedDpi();
  const UINT other = dpi + dpi / 4;  // a quarter more: the window still fits the screen
  Started plugin("{\"Tts\": {\"Sidetone\": true}}");
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  RECT before = {};
  GetWindowRect(plugin.window, &before);
  const LONG fontBefore = FontOf(plugin.Control(IDC_INPUT_BOX)).lfHeight;
  const RECT stopBefore = hostsim::ChildRect(plugin.Control(IDC_STOP_BUTTON));

  RECT suggested = {before.left, before.top, before.left + Scale(420, other),
                    before.top + Scale(360, other)};
  SendMessageW(plugin.window, WM_DPICHANGED, MAKEWPARAM(other, other),
               reinterpret_cast<LPARAM>(&suggested));
  RECT moved = {};
  GetWindowRect(plugin.window, &moved);
  EXPECT_EQ(Describe(moved), Describe(suggested));
  ExpectLaidOut(plugin.window, other);
  ExpectNoOverlap(plugin.window);
  const LONG fontAfter = FontOf(plugin.Control(IDC_INPUT_BOX)).lfHeight;
  EXPECT_EQ(fontAfter, MulDiv(fontBefore, static_cast<int>(other), static_cast<int>(dpi)));
  EXPECT_EQ(FontOf(plugin.Control(IDC_SIDETONE_CHECK)).lfHeight, fontAfter) << "every control";

  SendMessageW(plugin.window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
               reinterpret_cast<LPARAM>(&before));
  EXPECT_EQ(FontOf(plugin.Control(IDC_INPUT_BOX)).lfHeight, fontBefore);
  EXPECT_EQ(Describe(hostsim::ChildRect(plugin.Control(IDC_STOP_BUTTON))), Describe(stopBefore));
  ExpectLaidOut(plugin.window, dpi);
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

INT_PTR CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Each dialog template of the built DLL, made hidden by the system at this
// DPI with its own font: no static text, button, check box or group box
// caption is cut off.
TEST(HighDpi, NoDialogTextIsCutOff) {
  INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&classes);
  const std::wstring dll = testing_support::BinDir() + L"\\Parlix.dll";
  HMODULE resources = LoadLibraryExW(dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(resources, nullptr);
  for (int id : {IDD_SETTINGS, IDD_DOWNLOAD, IDD_QUICKTEXT}) {
    SCOPED_TRACE("dialog " + std::to_string(id));
    HRSRC found = FindResourceW(resources, MAKEINTRESOURCEW(id), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* dialogTemplate =
        static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(resources, found)));
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate, nullptr,
                                             &QuietDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    size_t checked = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      ExpectTextFits(child);
      ++checked;
    }
    EXPECT_GT(checked, 8u);
    DestroyWindow(dialog);
  }
  FreeLibrary(resources);
}

}  // namespace
