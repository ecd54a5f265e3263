// The quick text buttons through the built plug-in: captions and tips, a
// click that speaks, inserts or opens the dialog, Ctrl+digit in the input
// box, the context menu and the quick text dialog.
#include "SettingsDialogFixture.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

using hostsim::DialogStep;
using testing_support::ConfigWithVoices;
using testing_support::DialogTest;
using testing_support::VoiceJson;
namespace qt = testing_support::quick_text_ui;

// Upper limit in milliseconds for a wait on the speech worker. A condition that comes true ends
// the wait sooner, so passing runs do not spend this time.
constexpr DWORD kWaitMs = 60000;

// The strings are pasted in unescaped, so callers write JSON escapes themselves: "one\\ntwo" in
// C++ is a backslash and an n in the file, which the JSON reader turns into a line feed. A raw
// quote or line break here would spoil the whole config.
std::string QuickTextJson(const std::string& caption, const std::string& text,
                          const std::string& voice = std::string()) {
  return "{\"Caption\": \"" + caption + "\", \"Text\": \"" + text + "\", \"Voice\": \"" + voice +
         "\"}";
}

// "QuickTexts": [...], as a "Tts" member.
std::string QuickTextsMember(const std::vector<std::string>& entries) {
  std::string list;
  // The separator depends on the list being empty so far, so the first entry gets no comma. Two
  // entries a and b give "a,b".
  for (const std::string& entry : entries) list += (list.empty() ? "" : ",") + entry;
  // The trailing comma lets the result stand in front of further members of "Tts", and lets
  // callers append another member of the same form directly after it.
  return "\"QuickTexts\": [" + list + "],";
}

class QuickTextTest : public DialogTest {
 protected:
  // The buttons have consecutive control ids. The index counts from 0 while the keys count from 1:
  // Button(0) answers to Ctrl+1 and Button(2) to Ctrl+3.
  HWND Button(int index) const {
    return GetDlgItem(mainWindow, IDC_QUICK_TEXT_FIRST + index);
  }
  HWND Input() const { return GetDlgItem(mainWindow, IDC_INPUT_BOX); }

  // The tip of button `index`, as its tooltip holds it.
  std::wstring Tip(int index) const {
    HWND tooltip = nullptr;
    // The process can hold several tooltip windows, so the one owned by the main window is picked.
    // With more than one such window the last match is used.
    for (HWND candidate : hostsim::FindProcessWindows(TOOLTIPS_CLASSW)) {
      if (GetWindow(candidate, GW_OWNER) == mainWindow) tooltip = candidate;
    }
    // A text that no expected tip equals, so a missing tooltip window shows up by name in the
    // failed comparison instead of looking like an empty tip.
    if (tooltip == nullptr) return L"(no tooltip)";
    wchar_t text[1024] = {};
    TTTOOLINFOW tool = {};
    // The structure size without its last, reserved member. The tooltip control checks this field,
    // and older versions of the common controls refuse the full size.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = mainWindow;
    // A tool is identified by hwnd and uId together. These tools use the button's window handle as
    // uId, so both must be filled in as they were when the tool was added.
    tool.uId = reinterpret_cast<UINT_PTR>(Button(index));
    tool.lpszText = text;
    // The wParam is the buffer size in characters and has to match the array above. If no tool
    // matches, the zeroed buffer stays as it is and the tip reads as empty.
    SendMessageW(tooltip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
    return text;
  }

  // Opens the context menu of button `index` as the menu key does.
  bool RunContextMenu(int index, std::vector<DialogStep> steps, std::string* problems = nullptr) {
    // The script has to exist before the message is sent: the menu runs its own message loop
    // inside SendMessageW, and control comes back here after the menu and what it opened have
    // ended.
    hostsim::DialogScript script(std::move(steps));
    // An lParam of -1 is how Windows marks a context menu asked for by keyboard, so no mouse
    // position is involved. The wParam names the button the menu is for.
    SendMessageW(mainWindow, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Button(index)), -1);
    if (problems != nullptr) *problems = script.Problems();
    return script.Finished();
  }

  // Runs `open` (a click, a key) with the steps answering what it opens.
  bool Run(const std::function<void()>& open, std::vector<DialogStep> steps,
           std::string* problems = nullptr) {
    // As in RunContextMenu, the steps are set up first, because open() does not return while a
    // modal dialog it caused is still up.
    hostsim::DialogScript script(std::move(steps));
    open();
    if (problems != nullptr) *problems = script.Problems();
    return script.Finished();
  }

  // Reads the entry from the settings file, not from the running plug-in, so the moment of the
  // call matters: before Stop it shows what has been saved so far, afterwards it includes the save
  // made on stopping.
  Json::Value SavedQuickText(int index) const {
    return SavedSettings()["Tts"]["QuickTexts"][index];
  }
};

// Captions derived from the text are limited to 11 UTF-16 units. The 12-unit text becomes its
// first 9 letters plus three dots, while the user's own long caption stays whole. Tab, carriage
// return and line feed each become one space, so "tab\there\r\nx" gives "tab here  x", exactly 11
// units and therefore uncut.
TEST_F(QuickTextTest, CaptionsAndTipsFollowTheirRules) {
  WriteConfig(ConfigWithVoices(
      {}, QuickTextsMember({
              QuickTextJson("", "abcdefghijk"),   // 11 units: whole
              QuickTextJson("", "abcdefghijkl"),  // 12 units: cut
              QuickTextJson("Hi", "line one\\nline two", "Anna"),
              QuickTextJson("", ""),
              QuickTextJson("", "tab\\there\\r\\nx"),
              QuickTextJson("A caption much longer than eleven", "\\ud83d\\ude00abcdefghi"),
          })));
  Start();
  // Captions and tips are copied for all six buttons while the plug-in runs, because they are read
  // from live windows, and compared after the stop.
  std::vector<std::wstring> captions;
  std::vector<std::wstring> tips;
  for (int i = 0; i < 6; ++i) {
    captions.push_back(hostsim::WindowText(Button(i)));
    tips.push_back(Tip(i));
  }
  ASSERT_EQ(install.host.Stop(), 0);

  const std::vector<std::wstring> expectedCaptions = {
      L"abcdefghijk", L"abcdefghi...", L"Hi",
      L"+",           L"tab here  x",  L"A caption much longer than eleven"};
  EXPECT_EQ(captions, expectedCaptions);
  // A tip is the full text, then the voice in parentheses if one is named, then the shortcut,
  // joined by "\r\n". Line breaks inside the text keep their own form, so the third tip mixes "\n"
  // and "\r\n". An empty button gets a fixed hint without a shortcut.
  const std::vector<std::wstring> expectedTips = {
      L"abcdefghijk\r\n[Ctrl+1]",
      L"abcdefghijkl\r\n[Ctrl+2]",
      L"line one\nline two\r\n(Anna)\r\n[Ctrl+3]",
      L"Empty - click to define text",
      L"tab\there\r\nx\r\n[Ctrl+5]",
      L"\U0001F600abcdefghi\r\n[Ctrl+6]",
  };
  EXPECT_EQ(tips, expectedTips);
}

TEST_F(QuickTextTest, AnEmptyButtonOpensTheDialogAndOkStoresTheTrimmedTexts) {
  // The config has no "QuickTexts" member at all, so the first button is empty by default, not
  // through an empty entry.
  WriteConfig(ConfigWithVoices({VoiceJson("Anna", "a.onnx"), VoiceJson("Ben", "b.onnx")}));
  Start();
  std::vector<std::wstring> rows;
  // Starts at -2 because CB_GETCURSEL answers -1 for "no selection". A step that did not run can
  // thus be told from a list with nothing selected.
  int selectedRow = -2;
  bool textFocused = false;
  std::wstring title;
  const bool ran =
      Run([&] { hostsim::ClickButton(Button(0)); },
          {{qt::kTitle, [&](HWND dialog) {
              title = hostsim::WindowText(dialog);
              HWND voices = GetDlgItem(dialog, IDC_QT_VOICE);
              rows = hostsim::ComboItems(voices);
              selectedRow = static_cast<int>(SendMessageW(voices, CB_GETCURSEL, 0, 0));
              // GetFocus answers for the calling thread, which works because the step runs on the
              // dialog's own thread.
              textFocused = GetFocus() == GetDlgItem(dialog, IDC_QT_TEXT);
              hostsim::SetItemText(dialog, IDC_QT_CAPTION, L"  Greeting \t");
              // An edit control needs "\r\n" between lines, while the settings store "\n". The
              // outer blanks and line breaks are there to be trimmed; the ones between the lines
              // must survive.
              hostsim::SetItemText(dialog, IDC_QT_TEXT, L"\r\n line 1\r\nline 2\r\nline 3 \r\n");
              // Row 0 is "(current voice)", so the configured voices start at row 1 and row 2 is
              // Ben.
              hostsim::SelectComboItem(voices, 2);
              // The click is posted, not sent, so this step returns to the script before the
              // dialog handles OK and closes.
              hostsim::PostClick(dialog, IDOK);
            }}});
  const std::wstring caption = hostsim::WindowText(Button(0));
  const std::wstring tip = Tip(0);
  const Json::Value saved = SavedQuickText(0);  // saved at once, before stop
  ASSERT_EQ(install.host.Stop(), 0);

  EXPECT_TRUE(ran);
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"(current voice)", L"Anna", L"Ben"}));
  EXPECT_EQ(selectedRow, 0);
  EXPECT_TRUE(textFocused);
  EXPECT_EQ(caption, L"Greeting");
  EXPECT_EQ(tip, L"line 1\nline 2\nline 3\r\n(Ben)\r\n[Ctrl+1]");
  EXPECT_EQ(saved["Caption"].asString(), "Greeting");
  EXPECT_EQ(saved["Text"].asString(), "line 1\nline 2\nline 3");
  EXPECT_EQ(saved["Voice"].asString(), "Ben");
}

// Two entries are configured, so the third button has none and counts as empty. The two dialogs
// are left in different ways, Cancel and closing the window, and neither may change the file.
TEST_F(QuickTextTest, CtrlThreeOnAnEmptyButtonOpensTheDialogAndCancelKeepsEverything) {
  const std::string config =
      ConfigWithVoices({VoiceJson("Anna", "a.onnx")},
                       QuickTextsMember({QuickTextJson("", "one"), QuickTextJson("", "two")}));
  WriteConfig(config);
  Start();
  std::wstring title;
  std::wstring shownText;
  // Starts as true although false is expected, so the check fails if the step did not run. The
  // flag for the second dialog starts the other way round for the same reason.
  bool captionFocused = true;
  const bool ran = Run([&] { hostsim::PressKey(Input(), '3', hostsim::kControl); },
                       {{qt::kTitle, [&](HWND dialog) {
                           title = hostsim::WindowText(dialog);
                           shownText = hostsim::ControlText(dialog, IDC_QT_TEXT);
                           captionFocused = GetFocus() == GetDlgItem(dialog, IDC_QT_CAPTION);
                           hostsim::SetItemText(dialog, IDC_QT_TEXT, L"not kept");
                           hostsim::PostClick(dialog, IDCANCEL);
                         }}});
  // The second button is not empty: its dialog puts the focus on the caption.
  bool secondCaptionFocused = false;
  std::wstring secondText;
  const bool ranEdit = RunContextMenu(
      1, {hostsim::MenuStep([](HWND menu) { hostsim::ChooseMenuItem(menu, IDM_QUICK_EDIT); }),
          {qt::kTitle, [&](HWND dialog) {
             secondCaptionFocused = GetFocus() == GetDlgItem(dialog, IDC_QT_CAPTION);
             secondText = hostsim::ControlText(dialog, IDC_QT_TEXT);
             // Closing the window has to count as Cancel. It is sent directly, with no button
             // click involved.
             SendMessageW(dialog, WM_CLOSE, 0, 0);
           }}});
  const std::wstring caption = hostsim::WindowText(Button(2));
  const std::wstring input = hostsim::WindowText(Input());
  std::string after;
  // Read before Stop, because stopping saves the settings too and would hide whether Cancel had
  // left the file alone. The bytes are compared as a whole, so a rewrite that changed nothing but
  // the layout would show as well.
  testing_support::ReadFileBytes(ConfigPath(), after);
  ASSERT_EQ(install.host.Stop(), 0);

  EXPECT_TRUE(ran);
  EXPECT_TRUE(ranEdit);
  EXPECT_EQ(title, L"Quick text button");
  EXPECT_EQ(shownText, L"");
  EXPECT_FALSE(captionFocused);
  EXPECT_TRUE(secondCaptionFocused);
  EXPECT_EQ(secondText, L"two");
  EXPECT_EQ(caption, L"+");
  EXPECT_EQ(input, L"") << "Ctrl+3 types nothing";
  EXPECT_EQ(after, config) << "Cancel saves nothing";
}

// Alt and a label's letter reach the field after the label; when the
// dialog closes the keyboard is back in the main window's input box.
TEST_F(QuickTextTest, EveryLabelsLetterReachesItsFieldAndTheFocusReturnsToTheInputBox) {
  WriteConfig(ConfigWithVoices({VoiceJson("Anna", "a.onnx")}));
  Start();
  // Each row pairs a label's underlined letter with the id of the field that follows the label in
  // the tab order.
  const struct {
    wchar_t letter;
    int field;
  } mnemonics[] = {{L'c', IDC_QT_CAPTION}, {L't', IDC_QT_TEXT}, {L'v', IDC_QT_VOICE}};
  std::vector<int> reached;
  const bool ran = Run([&] { hostsim::ClickButton(Button(0)); },
                       {{qt::kTitle, [&](HWND dialog) {
                           for (const auto& m : mnemonics) {
                             // The focus is parked on Cancel before each letter. The dialog of an
                             // empty button starts with the focus on the text field, so without
                             // this step the letter t could appear to work without moving
                             // anything.
                             SetFocus(GetDlgItem(dialog, IDCANCEL));
                             hostsim::PressMnemonic(dialog, m.letter);
                             reached.push_back(GetDlgCtrlID(GetFocus()));
                           }
                           hostsim::PostClick(dialog, IDCANCEL);
                         }}});
  // Run has returned, so the dialog is gone, and the plug-in has not been stopped yet. This is the
  // one moment at which the restored focus can be seen.
  const bool inputFocused = GetFocus() == Input();
  ASSERT_EQ(install.host.Stop(), 0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(reached, (std::vector<int>{IDC_QT_CAPTION, IDC_QT_TEXT, IDC_QT_VOICE}));
  EXPECT_TRUE(inputFocused);
}

// The first entry exists but has no text, which counts as empty just like a missing entry.
// "ShowQuickTexts" is not in the config, so its check mark also shows that the buttons are visible
// by default.
TEST_F(QuickTextTest, TheContextMenuGreysWhatAnEmptyButtonCannotDo) {
  WriteConfig(
      ConfigWithVoices({}, QuickTextsMember({QuickTextJson("", ""), QuickTextJson("", "x")}) +
                               "\"QuickTextClickSends\": false,"));
  Start();
  struct MenuSeen {
    UINT send = 0, insert = 0, edit = 0, clear = 0, clickSends = 0, showButtons = 0;
    int items = 0;
  };
  // The step keeps a reference to `seen`, which must therefore outlive the script. It does, since
  // RunContextMenu returns after the menu has closed.
  auto look = [](MenuSeen& seen) {
    return hostsim::MenuStep([&seen](HWND menuWindow) {
      HMENU menu = hostsim::MenuOfWindow(menuWindow);
      // GetMenuItemCount counts separators as well, so the total can be higher than the number of
      // commands looked up below.
      seen.items = GetMenuItemCount(menu);
      seen.send = hostsim::MenuItemState(menu, IDM_QUICK_SEND);
      seen.insert = hostsim::MenuItemState(menu, IDM_QUICK_INSERT);
      seen.edit = hostsim::MenuItemState(menu, IDM_QUICK_EDIT);
      seen.clear = hostsim::MenuItemState(menu, IDM_QUICK_CLEAR);
      seen.clickSends = hostsim::MenuItemState(menu, IDM_QUICK_CLICK_SENDS);
      seen.showButtons = hostsim::MenuItemState(menu, IDM_SHOW_QUICK_TEXTS);
      // The menu must be closed from within the step, since the SendMessageW in RunContextMenu is
      // still waiting for it.
      hostsim::DismissMenu(menuWindow);
    });
  };
  MenuSeen empty;
  MenuSeen filled;
  const bool ranEmpty = RunContextMenu(0, {look(empty)});
  const bool ranFilled = RunContextMenu(1, {look(filled)});
  // The first test looks for any standard dialog on the desktop, including those of other
  // programs. If one is found, the second test decides by looking for the quick text dialog's
  // title among this thread's windows.
  const bool noDialog = FindWindowExW(nullptr, nullptr, L"#32770", nullptr) == nullptr ||
                        hostsim::FindThreadWindow(L"Quick text button") == nullptr;
  ASSERT_EQ(install.host.Stop(), 0);

  EXPECT_TRUE(ranEmpty);
  EXPECT_TRUE(ranFilled);
  EXPECT_TRUE(noDialog) << "a dismissed menu does nothing";
  // The menu flags are signed long constants. Holding this one as UINT, like the cast of
  // MF_CHECKED below, keeps the comparisons from mixing signed and unsigned values.
  const UINT greyed = MF_GRAYED;
  EXPECT_EQ(empty.items, 7);
  EXPECT_EQ(empty.send & greyed, greyed);
  EXPECT_EQ(empty.insert & greyed, greyed);
  EXPECT_EQ(empty.clear & greyed, greyed);
  EXPECT_EQ(empty.edit & greyed, 0u);
  EXPECT_EQ(empty.clickSends & MF_CHECKED, 0u);
  EXPECT_EQ(empty.showButtons & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(filled.send & greyed, 0u);
  EXPECT_EQ(filled.insert & greyed, 0u);
  EXPECT_EQ(filled.clear & greyed, 0u);
}

// The commands run one after another on the same button, and their order matters for the file: the
// toggle of the click mode comes before the save made by Clear, hiding the buttons comes after it.
TEST_F(QuickTextTest, MenuCommandsClearToggleAndHide) {
  const std::string config =
      ConfigWithVoices({}, QuickTextsMember({QuickTextJson("Cap", "text", "V")}));
  WriteConfig(config);
  Start();
  auto choose = [](UINT command) {
    return hostsim::MenuStep([command](HWND menu) { hostsim::ChooseMenuItem(menu, command); });
  };
  UINT clickSendsAfter = 0;
  std::vector<bool> ran;
  ran.push_back(RunContextMenu(0, {choose(IDM_QUICK_CLICK_SENDS)}));
  // The new state can be seen as a check mark in an open menu, so the menu is opened a second
  // time, read and dismissed.
  ran.push_back(RunContextMenu(0, {hostsim::MenuStep([&](HWND menu) {
                                 clickSendsAfter = hostsim::MenuItemState(
                                     hostsim::MenuOfWindow(menu), IDM_QUICK_CLICK_SENDS);
                                 hostsim::DismissMenu(menu);
                               })}));
  const std::string savedBeforeClear = ReadConfig();  // toggles wait for the next save
  // Unlike the toggle before it, Clear writes the settings at once, so the emptied entry can be
  // read back while the plug-in is still running.
  ran.push_back(RunContextMenu(0, {choose(IDM_QUICK_CLEAR)}));
  const Json::Value cleared = SavedQuickText(0);
  const std::wstring caption = hostsim::WindowText(Button(0));
  const std::wstring tip = Tip(0);
  // The command is chosen from the first button's menu but hides the whole row, which is why all
  // six buttons are looked at.
  ran.push_back(RunContextMenu(0, {choose(IDM_SHOW_QUICK_TEXTS)}));
  std::vector<bool> visible;
  for (int i = 0; i < 6; ++i) visible.push_back(IsWindowVisible(Button(i)) != FALSE);
  ASSERT_EQ(install.host.Stop(), 0);
  // Read after Stop: hiding the buttons came after the last immediate save, so it is the save on
  // stopping that brings this value to the file.
  const Json::Value tts = SavedSettings()["Tts"];

  EXPECT_EQ(ran, std::vector<bool>(4, true));
  EXPECT_EQ(clickSendsAfter & MF_CHECKED, 0u);
  EXPECT_EQ(savedBeforeClear, config);
  EXPECT_EQ(cleared["Caption"].asString(), "");
  EXPECT_EQ(cleared["Text"].asString(), "");
  EXPECT_EQ(cleared["Voice"].asString(), "");
  EXPECT_EQ(caption, L"+");
  EXPECT_EQ(tip, L"Empty - click to define text");
  EXPECT_EQ(visible, std::vector<bool>(6, false));
  EXPECT_FALSE(tts["QuickTextClickSends"].asBool());
  EXPECT_FALSE(tts["ShowQuickTexts"].asBool());
}

// The text replaces the selection. "hello " is 6 units and "one\r\ntwo" is 8, because the stored
// line feed becomes two characters in the edit control, so the caret ends up at 14, just before
// the "!".
TEST_F(QuickTextTest, WithoutClickSendsAClickInsertsTheTextAtTheCaret) {
  WriteConfig(ConfigWithVoices({}, QuickTextsMember({QuickTextJson("", "one\\ntwo", "nobody")}) +
                                       "\"QuickTextClickSends\": false,"));
  Start();
  HWND input = Input();
  // The text is set before the selection, since setting the text of an edit control resets its
  // selection.
  SetWindowTextW(input, L"hello world!");
  SendMessageW(input, EM_SETSEL, 6, 11);  // "world"
  // The focus is put on another button first, so finding it in the input box afterwards shows that
  // the insertion moved it there.
  SetFocus(Button(1));
  hostsim::ClickButton(Button(0));
  const std::wstring text = hostsim::WindowText(input);
  const bool focused = GetFocus() == input;
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(input, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // The menu's "Insert into input field" does the same, also when clicks send.
  SendMessageW(input, EM_SETSEL, 0, 0);
  const bool ranInsert = RunContextMenu(
      0, {hostsim::MenuStep([](HWND menu) { hostsim::ChooseMenuItem(menu, IDM_QUICK_INSERT); })});
  const std::wstring again = hostsim::WindowText(input);
  // The entry names a voice that is not configured. An empty history shows that nothing was spoken
  // and that no complaint about that voice was made either.
  const std::wstring history = hostsim::ControlText(mainWindow, IDC_HISTORY_LOG);
  ASSERT_EQ(install.host.Stop(), 0);

  EXPECT_EQ(text, L"hello one\r\ntwo!");
  EXPECT_TRUE(focused);
  EXPECT_EQ(start, 14u) << "the caret after the inserted text";
  EXPECT_EQ(end, 14u);
  EXPECT_TRUE(ranInsert);
  EXPECT_EQ(again, L"one\r\ntwohello one\r\ntwo!");
  EXPECT_EQ(history, L"") << "inserting ignores the missing voice";
}

// The stand-in library and models that are not there: each speech request
// fails with the path of the model it named, so the history shows which
// voice a quick text spoke with.
TEST_F(QuickTextTest, AClickSpeaksWithItsVoiceTheLastOfThatName) {
  const std::string library = [] {
    std::string path = hostsim::ToUtf8(testing_support::StandinLibraryDir(L"full"));
    std::string escaped;
    // Each backslash is doubled for JSON, so C:\lib is written as C:\\lib. Going byte by byte is
    // fine for UTF-8, because no byte of a multi-byte character has the value of a backslash.
    for (char c : path) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
  }();
  // Two voices share the name Twin, so the name in a history line cannot tell them apart. The
  // model path in the error can: second.onnx is the last Twin, first.onnx the first.
  WriteConfig(ConfigWithVoices(
      {VoiceJson("Twin", "first.onnx"), VoiceJson("Other", "other.onnx"),
       VoiceJson("Twin", "second.onnx")},
      "\"LibraryDir\": \"" + library + "\"," +
          QuickTextsMember({QuickTextJson("", "by twin", "Twin"), QuickTextJson("", "by current"),
                            QuickTextJson("", "by nobody", "Gone")})));
  Start();
  HWND history = GetDlgItem(mainWindow, IDC_HISTORY_LOG);
  auto historyHas = [history](const std::wstring& part) {
    return hostsim::WindowText(history).find(part) != std::wstring::npos;
  };
  // The current voice is loaded at startup and fails with first.onnx. That line must have arrived
  // before the log is cleared, or it could turn up later and be taken for the answer to a quick
  // text.
  const bool started = install.host.WaitUntil([&] { return historyHas(L"first.onnx"); }, kWaitMs);
  hostsim::ClickButton(GetDlgItem(mainWindow, IDC_CLEAR_LOG_BUTTON));
  hostsim::ClickButton(Button(0));
  // Waiting for the outcome of each text before triggering the next keeps the history in a known
  // order, on which the position checks below rely.
  const bool twin =
      install.host.WaitUntil([&] { return historyHas(L"by twin [not spoken]"); }, kWaitMs);
  // Ctrl+2 is the second button, whose entry names no voice and so speaks with the current one.
  hostsim::PressKey(Input(), '2', hostsim::kControl);
  const bool current =
      install.host.WaitUntil([&] { return historyHas(L"by current [not spoken]"); }, kWaitMs);
  hostsim::ClickButton(Button(2));
  // No wait is needed after the third click: the missing voice is reported while the click is
  // handled, without going through the worker.
  const std::wstring log = hostsim::WindowText(history);
  ASSERT_EQ(install.host.Stop(), 0);

  EXPECT_TRUE(started);
  EXPECT_TRUE(twin);
  EXPECT_TRUE(current);
  // Relative model paths are taken from the data directory, so the errors show the full path built
  // here.
  const std::wstring second = L"! model not found: " + install.dataDir + L"\\second.onnx";
  const std::wstring first = L"! model not found: " + install.dataDir + L"\\first.onnx";
  const size_t twinLine = log.find(L"(Twin) by twin [not spoken]");
  const size_t secondLine = log.find(second);
  const size_t currentLine = log.find(L"(Twin) by current [not spoken]");
  const size_t firstLine = log.find(first);
  EXPECT_NE(twinLine, std::wstring::npos) << hostsim::ToUtf8(log);
  EXPECT_NE(secondLine, std::wstring::npos) << hostsim::ToUtf8(log);
  EXPECT_NE(currentLine, std::wstring::npos);
  EXPECT_GT(firstLine, currentLine) << "the current voice is the first Twin";
  EXPECT_NE(log.find(L"] ! voice \"Gone\" of quick text button not found\r\n"), std::wstring::npos)
      << hostsim::ToUtf8(log);
  EXPECT_EQ(log.find(L"by nobody"), std::wstring::npos) << "not spoken";
}

// A row number is the voice's index plus one, because "(current voice)" comes first and even a
// nameless voice gets its row. The last Twin has index 2 and is therefore row 3. A name that no
// voice has is appended as an extra row, here row 4.
TEST_F(QuickTextTest, TheDialogPicksTheLastVoiceOfANameAndKeepsAMissingOne) {
  WriteConfig(ConfigWithVoices(
      {VoiceJson("Twin", "a.onnx"), VoiceJson("", "b.onnx"), VoiceJson("Twin", "c.onnx")},
      QuickTextsMember({QuickTextJson("", "t", "Twin"), QuickTextJson("", "u", "Renamed"),
                        QuickTextJson("", "v", "Renamed")})));
  Start();
  struct Shown {
    std::vector<std::wstring> rows;
    int selected = -1;
  };
  std::vector<Shown> shown;
  auto look = [&](HWND dialog) {
    HWND voices = GetDlgItem(dialog, IDC_QT_VOICE);
    shown.push_back(
        {hostsim::ComboItems(voices), static_cast<int>(SendMessageW(voices, CB_GETCURSEL, 0, 0))});
  };
  auto edit = [](UINT) {
    return hostsim::MenuStep([](HWND menu) { hostsim::ChooseMenuItem(menu, IDM_QUICK_EDIT); });
  };
  std::vector<bool> ran;
  // OK without any change: the entry stores the name, not the row, so it must still say "Twin"
  // afterwards.
  ran.push_back(RunContextMenu(0, {edit(0), {qt::kTitle, [&](HWND d) {
                                               look(d);
                                               hostsim::PostClick(d, IDOK);
                                             }}}));
  // Another field is changed while the missing voice stays selected. The saved name must be
  // "Renamed", without the " (missing)" that the row adds for display.
  ran.push_back(RunContextMenu(1, {edit(0), {qt::kTitle, [&](HWND d) {
                                               look(d);
                                               hostsim::SetItemText(d, IDC_QT_CAPTION, L"kept");
                                               hostsim::PostClick(d, IDOK);
                                             }}}));
  // Choosing row 0 drops the missing voice: "(current voice)" is stored as an empty name.
  ran.push_back(RunContextMenu(2, {edit(0), {qt::kTitle, [&](HWND d) {
                                               look(d);
                                               hostsim::SelectComboItem(GetDlgItem(d, IDC_QT_VOICE),
                                                                        0);
                                               hostsim::PostClick(d, IDOK);
                                             }}}));
  ASSERT_EQ(install.host.Stop(), 0);

  EXPECT_EQ(ran, std::vector<bool>(3, true));
  // An assertion that ends the test, because the lines below index into the vector and would read
  // past its end if a dialog had not appeared.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].rows, (std::vector<std::wstring>{L"(current voice)", L"Twin", L"", L"Twin"}));
  EXPECT_EQ(shown[0].selected, 3);
  EXPECT_EQ(shown[1].rows, (std::vector<std::wstring>{L"(current voice)", L"Twin", L"", L"Twin",
                                                      L"Renamed (missing)"}));
  EXPECT_EQ(shown[1].selected, 4);
  const Json::Value quickTexts = SavedSettings()["Tts"]["QuickTexts"];
  EXPECT_EQ(quickTexts[0]["Voice"].asString(), "Twin");
  EXPECT_EQ(quickTexts[1]["Voice"].asString(), "Renamed");
  EXPECT_EQ(quickTexts[1]["Caption"].asString(), "kept");
  EXPECT_EQ(quickTexts[2]["Voice"].asString(), "");
}

// The quick text dialog belongs to the plug-in's window, so the host's own
// window stays usable meanwhile and its settings entry can replace every
// setting before the quick text dialog ends.
TEST_F(QuickTextTest, SettingsAcceptedFromTheHostMeanwhileDoNotLoseTheQuickTextEdit) {
  WriteConfig(ConfigWithVoices({VoiceJson("Anna", "a.onnx")}));
  Start();
  bool settingsRan = false;
  std::string settingsProblems;
  const bool ran = Run([&] { hostsim::ClickButton(Button(0)); },
                       {{qt::kTitle, [&](HWND dialog) {
                           // All three fields are filled in before the settings dialog appears, so
                           // the edit exists nowhere but in the open dialog while the settings are
                           // being replaced.
                           hostsim::SetItemText(dialog, IDC_QT_CAPTION, L"mine");
                           hostsim::SetItemText(dialog, IDC_QT_TEXT, L"kept text");
                           hostsim::SelectComboItem(GetDlgItem(dialog, IDC_QT_VOICE), 1);
                           {
                             // A second script for the nested dialog, in a scope of its own so
                             // that it is gone before the outer dialog is answered.
                             hostsim::DialogScript settings(
                                 {{L"Parlix settings", [](HWND settingsDialog) {
                                     HWND add = GetDlgItem(settingsDialog, IDC_SET_ADD_VOICE);
                                     for (int i = 0; i < 3; ++i) hostsim::ClickButton(add);
                                     hostsim::PostClick(settingsDialog, IDOK);
                                   }}});
                             // Returns after the settings dialog has closed. The quick text dialog
                             // is still open at this point, and its OK has to write into the new
                             // settings, not into those it was opened with.
                             install.host.ShowSettings(0);
                             settingsRan = settings.Finished();
                             settingsProblems = settings.Problems();
                           }
                           hostsim::PostClick(dialog, IDOK);
                         }}});
  const std::wstring caption = hostsim::WindowText(Button(0));
  const std::vector<std::wstring> combo =
      hostsim::ComboItems(GetDlgItem(mainWindow, IDC_VOICE_COMBO));
  ASSERT_EQ(install.host.Stop(), 0);

  EXPECT_TRUE(ran);
  EXPECT_TRUE(settingsRan) << settingsProblems;
  EXPECT_EQ(caption, L"mine");
  // One configured voice plus the three added ones make four. Fewer would mean that the quick
  // text's OK had put the old settings back.
  EXPECT_EQ(combo.size(), 4u) << "the voices the settings added";
  const Json::Value saved = SavedSettings()["Tts"];
  EXPECT_EQ(saved["QuickTexts"][0]["Text"].asString(), "kept text");
  EXPECT_EQ(saved["QuickTexts"][0]["Voice"].asString(), "Anna");
  EXPECT_EQ(saved["Voices"].size(), 4u);
}

// The template in the built DLL, control by control in tab order. Its ids are
// written out rather than taken from resource.h, so a changed id fails here.
TEST(QuickTextTemplate, HoldsTheListedControlsInTabOrder) {
  using testing_support::Listed;
  // Filled in by the call below. The assertion ends the test on failure, so the checks do not run
  // on an empty template.
  testing_support::DialogTemplate dialog;
  ASSERT_TRUE(testing_support::ReadDialogTemplate(testing_support::BinDir() + L"\\Parlix.dll", 400,
                                                  dialog));
  EXPECT_EQ(dialog.style, 0x80c808c0u);
  EXPECT_EQ(dialog.cx, 260);
  EXPECT_EQ(dialog.cy, 150);
  EXPECT_EQ(dialog.caption, L"Quick text button");
  EXPECT_EQ(dialog.pointSize, 8);
  EXPECT_EQ(dialog.font, L"MS Shell Dlg");
  // Every label starts a new group, and each of them carries the same style, so it is spelled out
  // once.
  const DWORD label = SS_LEFT | WS_GROUP;
  // The order of this list is part of the check. The tab order follows the template, and a label's
  // letter moves the focus to the next field after it, so moving a label away from its field would
  // send the keyboard to the wrong place. Positions and sizes are in dialog units.
  const std::vector<testing_support::TemplateControl> listed = {
      Listed(L"Static", -1, L"&Caption:", label, 7, 9, 40, 9),
      Listed(L"Edit", 4001, L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 50, 7, 203, 12),
      Listed(L"Static", -1, L"(empty: beginning of the text)", label, 50, 21, 203, 9),
      Listed(L"Static", -1, L"&Text:", label, 7, 35, 40, 9),
      Listed(L"Edit", 4002, L"",
             WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
             50, 33, 203, 60),
      Listed(L"Static", -1, L"&Voice:", label, 7, 101, 40, 9),
      Listed(L"ComboBox", 4003, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50, 99, 203, 100),
      Listed(L"Button", 1, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 147, 129, 50, 14),
      Listed(L"Button", 2, L"Cancel", WS_TABSTOP, 203, 129, 50, 14),
  };
  testing_support::ExpectControls(dialog, listed);
  // Two controls with the same letter would make Alt and that letter step between them instead of
  // going straight to one field.
  testing_support::ExpectDistinctMnemonics(dialog);
}

}  // namespace
