// The simulator's host window (numbered buttons the plug-in embeds into, and
// "RunScript" answering GetButtonHandle for them) and the helpers that drive
// windows the way a user would: finding windows of this process, typing,
// keys with modifiers, clicks, combo boxes, trackbars and screenshots.
#include "HostCall.h"
#include "HostSim.h"
#include "TestSupport.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using hostsim::HostSimulator;

namespace {

// The script is put into the JSON unescaped, so it must not contain quotes or backslashes. With
// async false the reply carries the script's result.
Answer RunScript(HostSimulator& host, const std::string& script) {
  const std::string params = "{\"async\":false,\"script\":\"" + script + "\"}";
  return CallMethod(host, "RunScript", params.c_str());
}

// The handle travels as a decimal number inside a JSON string. A null handle would give "0", the
// same text the simulator returns for a button that does not exist.
std::string ReturnReply(HWND window) {
  return "{\"return\":\"" + std::to_string(reinterpret_cast<uintptr_t>(window)) + "\"}";
}

// Converts the window's screen corner into its parent's client coordinates, so the result does not
// depend on where the host window is on the screen. The window must have a parent.
POINT PositionInParent(HWND window) {
  RECT bounds = {};
  GetWindowRect(window, &bounds);
  POINT corner = {bounds.left, bounds.top};
  ScreenToClient(GetParent(window), &corner);
  return corner;
}

// The handles in the replies are compared with those CreateButton returned, then checked as
// windows in their own right.
TEST(HostWindow, RunScriptAnswersGetButtonHandleForTheHostButtons) {
  HostSimulator host;
  HWND one = host.CreateButton(1, 200, 100);
  HWND three = host.CreateButton(3, 150, 60);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(host.CreateButton(3, 10, 10), nullptr) << "button 3 exists";

  struct Case {
    const char* name;
    std::string params;
    int32_t code;
    std::string reply;
  };
  // A well-formed script always gives code 0, and a missing button shows as "0" in the result
  // rather than as an error. Code -1 means a script other than the one supported call, and -2 a
  // parameter of the wrong type. An asynchronous request gets an empty object, not the handle.
  const Case cases[] = {
      {"button 1", "{\"async\":false,\"script\":\"return GetButtonHandle(1)\"}", 0,
       ReturnReply(one)},
      {"blanks and semicolon", "{\"async\":false,\"script\":\" return  GetButtonHandle( 3 ) ;\"}",
       0, ReturnReply(three)},
      {"without async", "{\"script\":\"return GetButtonHandle(3)\"}", 0, ReturnReply(three)},
      {"missing button", "{\"async\":false,\"script\":\"return GetButtonHandle(2)\"}", 0,
       "{\"return\":\"0\"}"},
      {"negative number", "{\"async\":false,\"script\":\"return GetButtonHandle(-1)\"}", 0,
       "{\"return\":\"0\"}"},
      {"asynchronous", "{\"async\":true,\"script\":\"return GetButtonHandle(1)\"}", 0, "{}"},
      {"more than the call", "{\"async\":false,\"script\":\"return GetButtonHandle(1) + 1\"}", -1,
       "{\"error\":\"unsupported script: return GetButtonHandle(1) + 1\"}"},
      {"another function", "{\"async\":false,\"script\":\"return GetButtonText(1)\"}", -1,
       "{\"error\":\"unsupported script: return GetButtonText(1)\"}"},
      {"no number", "{\"async\":false,\"script\":\"return GetButtonHandle()\"}", -1,
       "{\"error\":\"unsupported script: return GetButtonHandle()\"}"},
      {"no script", "{\"async\":false}", -2, "{\"error\":\"script is not a text\"}"},
      {"async a text", "{\"async\":\"no\",\"script\":\"return GetButtonHandle(1)\"}", -2,
       "{\"error\":\"async is not a boolean\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = CallMethod(host, "RunScript", c.params.c_str());
    EXPECT_EQ(answer.code, c.code);
    // A missing reply becomes the text (none), so it fails as a readable difference instead of
    // reading an empty optional.
    EXPECT_EQ(answer.reply.value_or("(none)"), c.reply);
  }

  // The handles name real buttons of the host window, sized as asked.
  for (HWND button : {one, three}) {
    wchar_t className[32] = {};
    GetClassNameW(button, className, 32);
    // Compared without regard to case, because window class names ignore it.
    EXPECT_EQ(lstrcmpiW(className, L"BUTTON"), 0);
    EXPECT_EQ(GetParent(button), host.HostWindowHandle());
    // The buttons belong to the thread that called CreateButton. Messages sent from this thread
    // therefore go straight to their window procedures.
    EXPECT_EQ(GetWindowThreadProcessId(button, nullptr), GetCurrentThreadId());
  }
  EXPECT_EQ(GetDlgCtrlID(three), 3);
  EXPECT_EQ(hostsim::WindowText(three), L"Button 3");
  // The size asked for is that of the client area, the space an embedded window has to fill, and
  // not the outer size.
  EXPECT_EQ(hostsim::ClientSize(one).cx, 200);
  EXPECT_EQ(hostsim::ClientSize(one).cy, 100);

  // A scripted reply still wins.
  host.SetReply("RunScript", -3, std::nullopt);
  // The script is one that would succeed, so the code -3 can only come from the scripted reply.
  const Answer scripted = RunScript(host, "return GetButtonHandle(1)");
  EXPECT_EQ(scripted.code, -3);
  EXPECT_FALSE(scripted.reply.has_value());
}

TEST(HostWindow, ButtonsAreDestroyedRecreatedAndResizedWithWhatIsEmbeddedInThem) {
  HostSimulator host;
  HWND button = host.CreateButton(2, 240, 120);
  ASSERT_NE(button, nullptr);
  // Kept from before the button is resized and destroyed, to compare with the place of its
  // successor.
  const POINT place = PositionInParent(button);
  // A child filling the button, as the plug-in embeds its window.
  HWND embedded = CreateWindowExW(0, L"STATIC", L"embedded", WS_CHILD | WS_VISIBLE, 0, 0, 240,
                                  120, button, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(embedded, nullptr);

  // Resizing must keep the same window: the handle is asked for again below and has to be
  // unchanged, otherwise the embedded child would be lost.
  ASSERT_TRUE(host.ResizeButton(2, 320, 90));
  EXPECT_EQ(hostsim::ClientSize(button).cx, 320);
  EXPECT_EQ(hostsim::ClientSize(button).cy, 90);
  EXPECT_EQ(RunScript(host, "return GetButtonHandle(2)").reply, ReturnReply(button));

  ASSERT_TRUE(host.DestroyButton(2));
  EXPECT_FALSE(IsWindow(button));
  EXPECT_FALSE(IsWindow(embedded)) << "an embedded window goes with its button";
  EXPECT_EQ(host.ButtonHandle(2), nullptr);
  EXPECT_EQ(RunScript(host, "return GetButtonHandle(2)").reply, "{\"return\":\"0\"}");
  // A number without a button is refused, both for destroying and for resizing.
  EXPECT_FALSE(host.DestroyButton(2));
  EXPECT_FALSE(host.ResizeButton(2, 10, 10));

  HWND again = host.CreateButton(2, 200, 80);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(host.ButtonHandle(2), again);
  EXPECT_EQ(RunScript(host, "return GetButtonHandle(2)").reply, ReturnReply(again));
  const POINT placeAgain = PositionInParent(again);
  EXPECT_EQ(placeAgain.x, place.x) << "re-created where it was";
  EXPECT_EQ(placeAgain.y, place.y);
  EXPECT_EQ(hostsim::ClientSize(again).cx, 200);

  // A further button goes below, and the host window grows to show it.
  HWND below = host.CreateButton(5, 600, 700);
  ASSERT_NE(below, nullptr);
  // 80 is the height of the re-created button 2, so button 5 starts below its lower edge.
  EXPECT_GT(PositionInParent(below).y, place.y + 80);
  RECT inHost = {};
  GetWindowRect(below, &inHost);
  RECT client = {};
  GetClientRect(host.HostWindowHandle(), &client);
  // The button's lower right corner is turned from screen into client coordinates of the host
  // window. The right and bottom of a rectangle lie just outside it, so being equal to the client
  // size still means fully visible.
  POINT bottomRight = {inHost.right, inHost.bottom};
  ScreenToClient(host.HostWindowHandle(), &bottomRight);
  EXPECT_LE(bottomRight.x, client.right);
  EXPECT_LE(bottomRight.y, client.bottom);

  // Release takes the host window down; buttons can be made again.
  HWND hostWindow = host.HostWindowHandle();
  // The handle was fetched beforehand, since the check below needs the old window and not one made
  // later.
  host.Release();
  EXPECT_FALSE(IsWindow(hostWindow));
  EXPECT_EQ(host.ButtonHandle(5), nullptr);
  EXPECT_NE(host.CreateButton(5, 100, 40), nullptr);
}

// A top-level window of its own class that remembers the notifications its
// children send, and an edit subclass that remembers the key messages.
struct Received {
  UINT message;
  WPARAM wParam;
  // Filled in for the messages of the edit control; entries from the parent window carry false.
  bool controlHeld;
};
// Global because a window procedure is a plain function with no test object to write to.
// RecorderWindow empties both lists, so a test has to create its window before it looks at them.
std::vector<Received> g_parentMessages;
std::vector<Received> g_editMessages;
// The edit control's own procedure, which the subclass hands each message on to. It has to be set
// before the test sends any keys.
WNDPROC g_editProc = nullptr;
constexpr wchar_t kTestClass[] = L"ParlixHostSimTest_Recorder";

LRESULT CALLBACK RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // These two are recorded and end here. The rest goes to the default procedure, which the window
  // needs to work at all.
  if (message == WM_COMMAND || message == WM_HSCROLL) {
    g_parentMessages.push_back(Received{message, wParam, false});
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK EditRecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR) {
    // GetKeyState gives the key state as this thread sees it while handling the message; the high
    // bit means held down, which makes the value negative.
    g_editMessages.push_back(Received{message, wParam, GetKeyState(VK_CONTROL) < 0});
  }
  // Recording does not replace the control's own work: without this call the typed text would
  // never appear in it.
  return CallWindowProcW(g_editProc, window, message, wParam, lParam);
}

class RecorderWindow {
 public:
  RecorderWindow() {
    // ICC_BAR_CLASSES registers the trackbar class among others; without it, creating the slider
    // could fail.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = RecorderProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kTestClass;
    // The class stays registered after the first recorder is gone. Later registrations then fail
    // without effect, and the existing class with the same procedure is used.
    RegisterClassExW(&windowClass);
    window_ = CreateWindowExW(0, kTestClass, L"recorder", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60,
                              60, 420, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Emptied after the window is created, so that neither its creation nor an earlier test leaves
    // entries behind.
    g_parentMessages.clear();
    g_editMessages.clear();
  }
  // Destroying the window takes its children with it, so tests do not destroy the controls they
  // add.
  ~RecorderWindow() { DestroyWindow(window_); }
  // A copy would destroy the same window a second time.
  RecorderWindow(const RecorderWindow&) = delete;
  RecorderWindow& operator=(const RecorderWindow&) = delete;

  HWND window() const { return window_; }
  // For a child window the menu argument carries the control id, which comes back in the low word
  // of WM_COMMAND. The children lie almost on top of each other, one pixel apart per id, so tests
  // reach them by handle and not by position.
  HWND AddChild(const wchar_t* className, DWORD style, int id) {
    return CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | style, 10, 10 + id, 200, 120,
                           window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
  }

 private:
  HWND window_ = nullptr;
};

TEST(UiDriver, FindsWindowsOfThisProcessByClassAtAnyDepth) {
  HostSimulator host;
  HWND button = host.CreateButton(1, 200, 100);
  // Created without WS_VISIBLE, so the search must find hidden windows too.
  HWND embedded = CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 0, 10, 10, button, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(embedded, nullptr);
  EXPECT_EQ(hostsim::FindProcessWindow(L"ParlixHostSim_Window"), host.HostWindowHandle());
  EXPECT_EQ(hostsim::FindProcessWindow(L"parlixhostsim_window"), host.HostWindowHandle())
      << "class names ignore case";
  // The process may hold other edit controls, for example inside system windows, so the test looks
  // for its own among them instead of expecting a single result.
  const std::vector<HWND> edits = hostsim::FindProcessWindows(L"EDIT");
  EXPECT_NE(std::find(edits.begin(), edits.end(), embedded), edits.end())
      << "a grandchild of the host window";
  EXPECT_EQ(hostsim::FindProcessWindow(L"NoSuchClass_Parlix"), nullptr);

  RecorderWindow recorder;  // registers the test class
  // The recorder is a top-level window of this class, so the search for message-only windows must
  // pass it over.
  EXPECT_EQ(hostsim::FindProcessMessageWindow(kTestClass), nullptr);
  HWND messageOnly = CreateWindowExW(0, kTestClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(messageOnly, nullptr);
  EXPECT_EQ(hostsim::FindProcessMessageWindow(kTestClass), messageOnly);
  // Both windows of the class exist at this point, and each search has to return its own kind.
  EXPECT_EQ(hostsim::FindProcessWindow(kTestClass), recorder.window())
      << "message-only windows are not top-level windows";
  DestroyWindow(messageOnly);
}

TEST(UiDriver, TypingAndKeysArriveAsAKeyboardDeliversThem) {
  RecorderWindow recorder;
  // ES_WANTRETURN makes Enter a line break in the multi-line edit, which the last check of this
  // test relies on.
  HWND edit = recorder.AddChild(L"EDIT", ES_MULTILINE | ES_WANTRETURN, 7);
  ASSERT_NE(edit, nullptr);
  // SetWindowLongPtrW returns the procedure it replaces, and the recorder needs that to pass
  // messages on.
  g_editProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditRecorderProc)));

  hostsim::TypeText(edit, L"Hi \u00e9");
  EXPECT_EQ(hostsim::ControlText(recorder.window(), 7), L"Hi \u00e9");
  // The same text as UTF-8, where the accented letter takes two bytes.
  EXPECT_EQ(hostsim::ControlTextUtf8(recorder.window(), 7), "Hi \xc3\xa9");
  // 'H': key down, character, key up.
  ASSERT_GE(g_editMessages.size(), 3u);
  EXPECT_EQ(g_editMessages[0].message, static_cast<UINT>(WM_KEYDOWN));
  // A key message carries the virtual key, which for letters is the capital's code; the character
  // follows in a WM_CHAR of its own. The first message is already the letter, so no Shift key is
  // sent for a capital.
  EXPECT_EQ(g_editMessages[0].wParam, static_cast<WPARAM>('H'));
  EXPECT_EQ(g_editMessages[1].message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(g_editMessages[1].wParam, static_cast<WPARAM>(L'H'));
  EXPECT_EQ(g_editMessages[2].message, static_cast<UINT>(WM_KEYUP));

  struct Case {
    const char* name;
    std::function<void()> press;
    std::vector<Received> expected;
  };
  // Ctrl+A arrives as character 1. The control key goes down before the letter and up after it,
  // and it still counts as held while its own key-up is being handled.
  const Case cases[] = {
      {"Enter", [&] { hostsim::PressEnter(edit); },
       {{WM_KEYDOWN, VK_RETURN, false}, {WM_CHAR, L'\r', false}, {WM_KEYUP, VK_RETURN, false}}},
      {"Ctrl+A", [&] { hostsim::PressKey(edit, 'A', hostsim::kControl, 1); },
       {{WM_KEYDOWN, VK_CONTROL, true},
        {WM_KEYDOWN, 'A', true},
        {WM_CHAR, 1, true},
        {WM_KEYUP, 'A', true},
        {WM_KEYUP, VK_CONTROL, true}}},
      {"Escape", [&] { hostsim::PressKey(edit, VK_ESCAPE, hostsim::kNoModifiers, 27); },
       {{WM_KEYDOWN, VK_ESCAPE, false}, {WM_CHAR, 27, false}, {WM_KEYUP, VK_ESCAPE, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_editMessages.clear();
    c.press();
    // Stops here if the numbers differ, since the loop below indexes both lists.
    ASSERT_EQ(g_editMessages.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(g_editMessages[i].message, c.expected[i].message) << i;
      EXPECT_EQ(g_editMessages[i].wParam, c.expected[i].wParam) << i;
      EXPECT_EQ(g_editMessages[i].controlHeld, c.expected[i].controlHeld) << i;
    }
    EXPECT_GE(GetKeyState(VK_CONTROL), 0) << "the modifier is released again";
  }
  // The control received a single carriage return and stores it as the pair of carriage return and
  // line feed.
  EXPECT_NE(hostsim::ControlText(recorder.window(), 7).find(L"\r\n"), std::wstring::npos)
      << "the edit took Enter as a line break";
}

TEST(UiDriver, ClicksReachButtonsCheckBoxesCombosAndTrackbars) {
  RecorderWindow recorder;
  HWND push = recorder.AddChild(L"BUTTON", BS_PUSHBUTTON, 1);
  HWND check = recorder.AddChild(L"BUTTON", BS_AUTOCHECKBOX, 2);
  HWND combo = recorder.AddChild(L"COMBOBOX", CBS_DROPDOWNLIST, 3);
  HWND slider = recorder.AddChild(TRACKBAR_CLASSW, 0, 4);
  ASSERT_TRUE(push && check && combo && slider);
  // A trackbar starts with a range of 0 to 100, which would hold the slider at 100 when it is
  // dragged to 150.
  SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELPARAM(0, 200));
  // The combo box has no sorting style, so items keep the order in which they are added and index
  // 1 is beta.
  for (const wchar_t* item : {L"alpha", L"beta"}) {
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }

  EXPECT_TRUE(hostsim::ClickButton(push));
  EXPECT_TRUE(hostsim::ClickButton(check));
  EXPECT_TRUE(hostsim::IsChecked(check));
  EXPECT_TRUE(hostsim::SelectComboItem(combo, 1));
  // There is no item 5. The refused choice must not notify the parent either: the expected list
  // has a single selection change.
  EXPECT_FALSE(hostsim::SelectComboItem(combo, 5));
  hostsim::DragSlider(slider, 150);
  EnableWindow(push, FALSE);
  EXPECT_FALSE(hostsim::ClickButton(push)) << "a disabled button cannot be clicked";
  // Goes to the parent directly, so it arrives although the button is disabled.
  hostsim::SendCommand(recorder.window(), 1);  // what a click would have sent

  // Commands hold the control id in the low word and the notification in the high word; scroll
  // messages hold the scroll code in the low word and the position in the high word. A drag ends
  // with TB_ENDTRACK, which has position 0.
  const std::vector<Received> expected = {
      {WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), false},
      {WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), false},
      {WM_COMMAND, MAKEWPARAM(3, CBN_SELCHANGE), false},
      {WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 150), false},
      {WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 150), false},
      {WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), false},
      {WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), false},
  };
  std::vector<Received> seen;
  for (const Received& message : g_parentMessages) {
    // Controls may send other notifications (focus, drop-down) meanwhile.
    const WORD code = HIWORD(message.wParam);
    // The message is tested first because the high word of a scroll message is a position such as
    // 150, which matches no notification code.
    if (message.message == WM_HSCROLL || code == BN_CLICKED || code == CBN_SELCHANGE) {
      seen.push_back(message);
    }
  }
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen[i].message, expected[i].message) << i;
    EXPECT_EQ(seen[i].wParam, expected[i].wParam) << i;
  }
  EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 150);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(hostsim::ComboItems(combo), (std::vector<std::wstring>{L"alpha", L"beta"}));

  // Host buttons record their clicks.
  HostSimulator host;
  HWND hostButton = host.CreateButton(4, 120, 40);
  EXPECT_TRUE(hostsim::ClickButton(hostButton));
  // A hidden button refuses the click just as a disabled one does, so the host has recorded a
  // single click on button 4.
  ShowWindow(hostButton, SW_HIDE);
  EXPECT_FALSE(hostsim::ClickButton(hostButton));
  EXPECT_EQ(host.ButtonClicks(), std::vector<int>{4});
}

// Lets a unique_ptr own a window, so that it is destroyed even when an ASSERT leaves the test
// early.
struct WindowDestroyer {
  void operator()(HWND window) const { DestroyWindow(window); }
};

// The BMP of a window whose client area is red on the left, blue on the right.
LRESULT CALLBACK TwoColourProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    RECT left = client;
    // Both halves use the same client.right / 2 as their edge, so an odd width leaves neither a
    // gap nor an overlap.
    left.right = client.right / 2;
    RECT right = client;
    right.left = client.right / 2;
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &left, red);
    FillRect(dc, &right, blue);
    // FillRect takes the brush as an argument and does not select it into the device context, so
    // it can be deleted at once.
    DeleteObject(red);
    DeleteObject(blue);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(UiDriver, SavesWhatAWindowShowsAsA24BitBitmap) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = TwoColourProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"ParlixHostSimTest_TwoColour";
  RegisterClassExW(&windowClass);
  // HWND is a pointer to HWND__, which is why the smart pointer is declared on that type.
  std::unique_ptr<HWND__, WindowDestroyer> owner(CreateWindowExW(
      0, windowClass.lpszClassName, L"colours", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 301,
      201, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
  HWND window = owner.get();
  ASSERT_NE(window, nullptr);
  // Gives the window time to handle its paint messages before its picture is taken.
  HostSimulator::PumpMessages(200);

  testing_support::ScratchDir dir(L"parlix-shot");
  RECT bounds;
  GetWindowRect(window, &bounds);
  // The client area's corner on the screen. Less the window's own corner, it gives the width of
  // the left border and the height of the caption and frame.
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  RECT client;
  GetClientRect(window, &client);
  struct Case {
    const char* name;
    hostsim::CaptureArea area;
    LONG width;
    LONG height;
    POINT clientOrigin;  // where the client area starts in the picture
  };
  // In the client picture the coloured area starts at 0, 0. In the whole-window picture it is
  // moved by the frame, and the pixel lookup has to add that.
  const Case cases[] = {
      {"client area", hostsim::CaptureArea::kClient, client.right, client.bottom, {0, 0}},
      {"whole window", hostsim::CaptureArea::kWindow, bounds.right - bounds.left,
       bounds.bottom - bounds.top, {origin.x - bounds.left, origin.y - bounds.top}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = dir / L"shot.bmp";
    std::string error;
    ASSERT_TRUE(hostsim::SaveWindowBitmap(window, path, &error, c.area)) << error;
    std::string bytes;
    ASSERT_TRUE(testing_support::ReadFileBytes(path, bytes));
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER info;
    // Checked before the headers are copied out, so that the copies stay within the bytes read.
    ASSERT_GE(bytes.size(), sizeof(file) + sizeof(info));
    std::memcpy(&file, bytes.data(), sizeof(file));
    std::memcpy(&info, bytes.data() + sizeof(file), sizeof(info));
    // The letters BM, read as a little-endian number.
    EXPECT_EQ(file.bfType, 0x4D42);
    EXPECT_EQ(info.biBitCount, 24);
    EXPECT_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));
    ASSERT_EQ(info.biWidth, c.width);
    // A positive height means that the rows are stored from the bottom up.
    ASSERT_EQ(info.biHeight, c.height);
    // Rows are padded to a multiple of 4 bytes: a width of 285 pixels needs 855 bytes and takes
    // 856.
    const size_t stride = (static_cast<size_t>(info.biWidth) * 3 + 3) & ~size_t{3};
    ASSERT_EQ(bytes.size(), file.bfOffBits + stride * static_cast<size_t>(info.biHeight));
    // The middle of each half of the client area (rows are bottom-up, BGR).
    auto pixel = [&](int clientX, int clientY) {
      const size_t x = static_cast<size_t>(c.clientOrigin.x + clientX);
      const size_t y = static_cast<size_t>(c.clientOrigin.y + clientY);
      // Turns a row counted from the top into its place in the file: in a picture 200 rows high,
      // row 0 is stored as row 199.
      const size_t row = static_cast<size_t>(info.biHeight) - 1 - y;
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + file.bfOffBits +
                      row * stride + x * 3;
      // The file stores blue, green, red, so the bytes are taken in reverse.
      return RGB(p[2], p[1], p[0]);
    };
    // A quarter and three quarters of the width are the middles of the two halves, well away from
    // the edge between the colours.
    EXPECT_EQ(pixel(client.right / 4, client.bottom / 2), RGB(255, 0, 0));
    EXPECT_EQ(pixel(client.right * 3 / 4, client.bottom / 2), RGB(0, 0, 255));
  }
  // The window is destroyed first, while the plain handle is kept. Saving a picture of a window
  // that no longer exists has to fail, here without asking for an error text.
  owner.reset();
  EXPECT_FALSE(hostsim::SaveWindowBitmap(window, dir / L"gone.bmp"));
}

}  // namespace
