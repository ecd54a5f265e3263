// The row of predicted words in the main window made by the plug-in's code:
// its words follow each key, Alt+1 to Alt+5 (through the thread's queue, as
// a keyboard delivers them) and a click put a word in with a blank after it
// while the focus stays in the input box, the next word is offered inline
// after it, Alt+0 reads the row out (and nothing else makes it speak), and
// the setting hides it.
#include "settings/CurrentSettings.h"
#include "conversation/History.h"
#include "typing/Learning.h"
#include "window/MainWindow.h"
#include "typing/PredictionRow.h"
#include "conversation/StatusLines.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"

#include "TestMainWindow.h"
#include "TestSupport.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

using namespace parlix;
using testing_support::ScratchDir;
using testing_support::TestMainWindow;

namespace {

using Words = std::vector<std::wstring>;

// Alerts raised by this process, as a screen reader would be told of them.
int g_alerts = 0;
void CALLBACK OnAlert(HWINEVENTHOOK, DWORD event, HWND, LONG, LONG, DWORD, DWORD) {
  if (event == EVENT_SYSTEM_ALERT) ++g_alerts;
}

class PredictionRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings settings;
    ReplaceSettings(settings);
    PluginPaths paths;
    paths.moduleBaseName = L"Parlix";
    paths.configPath = dir_ / L"Parlix.cfg";
    SetCurrentPaths(paths);
    StartLearning(dir_ / L"Parlix_words.json");
    window_ = std::make_unique<TestMainWindow>();
    SetActiveWindow(window_->handle());
    SetFocus(Box());
  }
  void TearDown() override {
    window_.reset();
    StopLearning();
    ReplaceSettings(Settings());
    SetCurrentPaths(PluginPaths());
    ClearHistory();
    SetStatusText(std::wstring());
  }
  HWND Box() const { return window_->control(IDC_INPUT_BOX); }
  std::wstring BoxText() const { return hostsim::ControlText(window_->handle(), IDC_INPUT_BOX); }
  std::wstring Selected() const {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(Box(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return BoxText().substr(start, end - start);
  }
  void Type(const std::wstring& text) { hostsim::TypeText(Box(), text); }
  void Send(const std::wstring& text) {
    SetWindowTextW(Box(), text.c_str());
    hostsim::PressEnter(Box());
  }
  // What the row's cells show, read back from the controls, empty ones left out.
  Words RowTexts() const {
    Words words;
    for (int i = 0; i < 5; ++i) {
      const std::wstring text = hostsim::ControlText(window_->handle(), IDC_PREDICTION_FIRST + i);
      if (!text.empty()) words.push_back(text);
    }
    return words;
  }
  void Clear() {
    SetWindowTextW(Box(), L"");
    RefreshPredictionRow(Box());
  }

  ScratchDir dir_;
  std::unique_ptr<TestMainWindow> window_;
};

TEST_F(PredictionRowTest, FollowsEveryKeyLikeliestFirstAndNeverTakesTheFocus) {
  Send(L"see Thomas today");
  Send(L"see Thomas again");
  Send(L"see them soon");
  Type(L"see ");
  EXPECT_EQ(RowTexts(), (Words{L"Thomas", L"them"}));
  Type(L"the");
  EXPECT_EQ(RowTexts(), Words{L"them"}) << "renewed at the key";
  Type(L"m");
  EXPECT_EQ(RowTexts(), Words{}) << "nothing longer than what was typed";
  for (int i = 0; i < 5; ++i) {
    HWND cell = window_->control(IDC_PREDICTION_FIRST + i);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(IsWindowVisible(cell));
    EXPECT_EQ(GetWindowLongW(cell, GWL_STYLE) & WS_TABSTOP, 0) << "no stop for Tab";
  }
  // Tab goes from the box to Send, past the row.
  ASSERT_TRUE(hostsim::PressKeyThroughQueue(VK_TAB));
  EXPECT_EQ(GetFocus(), window_->control(IDC_SEND_BUTTON));
}

TEST_F(PredictionRowTest, AltDigitPutsTheWordInWithABlankAndTheNextWordIsOffered) {
  Send(L"see Thomas today");
  Send(L"see Thomas again");
  Send(L"see them soon");
  // Completing the word being typed, as typed so far.
  Type(L"see th");
  ASSERT_EQ(RowTexts(), (Words{L"thomas", L"them"}));
  ASSERT_TRUE(hostsim::PressKeyThroughQueue('2', hostsim::kAlt));
  // "see them " begins an earlier text: its rest is offered, selected.
  EXPECT_EQ(BoxText(), L"see them soon");
  EXPECT_EQ(Selected(), L"soon");
  EXPECT_EQ(GetFocus(), Box());
  // The release of Alt opened no menu.
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &info));
  EXPECT_EQ(info.flags & (GUI_INMENUMODE | GUI_SYSTEMMENUMODE | GUI_POPUPMENUMODE), 0u);
  // Enter sends only what was typed and put in, never the offer.
  hostsim::PressEnter(Box());
  EXPECT_EQ(RecallableTexts().back(), L"see them");
  // A place the row has no word for does nothing.
  Type(L"see ");
  ASSERT_EQ(RowTexts().size(), 2u);
  const std::wstring before = BoxText();
  ASSERT_TRUE(hostsim::PressKeyThroughQueue('5', hostsim::kAlt));
  EXPECT_EQ(BoxText(), before);
}

TEST_F(PredictionRowTest, AClickPutsTheWordInAndTheFocusStays) {
  Send(L"call me tomorrow");
  Send(L"call me later");
  Type(L"please call ");
  ASSERT_EQ(RowTexts(), Words{L"me"});
  HWND cell = window_->control(IDC_PREDICTION_FIRST);
  const RECT rect = hostsim::ChildRect(cell);
  const LPARAM inside = MAKELPARAM((rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2);
  SendMessageW(cell, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  SendMessageW(cell, WM_LBUTTONUP, 0, inside);
  EXPECT_EQ(hostsim::WindowText(Box()).substr(0, 15), L"please call me ");
  EXPECT_EQ(GetFocus(), Box());
  // Its words now follow "me", the likeliest first (equal counts: the newer).
  EXPECT_EQ(RowTexts(), (Words{L"later", L"tomorrow"}));
}

TEST_F(PredictionRowTest, ReadOutOnlyWhenAsked) {
  Send(L"see you soon");
  Send(L"see you later");
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT, nullptr, &OnAlert,
                                       GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  g_alerts = 0;
  HWND summary = window_->control(IDC_PREDICTION_SUMMARY);
  ASSERT_NE(summary, nullptr);
  Type(L"see you ");
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(g_alerts, 0) << "typing raises no alert";
  EXPECT_EQ(hostsim::WindowText(summary), L"");
  ASSERT_TRUE(hostsim::PressKeyThroughQueue('0', hostsim::kAlt));
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(hostsim::WindowText(summary), L"Predicted words: 1 later, 2 soon");
  EXPECT_EQ(g_alerts, 1);
  EXPECT_EQ(BoxText().substr(0, 8), L"see you ") << "the box is left as it was";
  // An empty box is the start of a text, which has words; a word that
  // nothing begins with has none.
  Clear();
  Type(L"xq");
  ASSERT_TRUE(hostsim::PressKeyThroughQueue('0', hostsim::kAlt));
  EXPECT_EQ(hostsim::WindowText(summary), L"No predicted words");
  UnhookWinEvent(hook);
}

TEST_F(PredictionRowTest, AnEmptyBoxShowsHowTextsBeginAndAltDigitStartsOne) {
  Send(L"hey mia");
  Send(L"hey sam");
  Send(L"thanks");
  // After the last send the box is empty: the row holds the first words.
  // Of equal counts the more recent first.
  EXPECT_EQ(RowTexts(), (Words{L"hey", L"thanks", L"sam", L"mia"}));
  ASSERT_TRUE(hostsim::PressKeyThroughQueue('1', hostsim::kAlt));
  EXPECT_EQ(BoxText().substr(0, 4), L"hey ");
  EXPECT_EQ(GetFocus(), Box());
  // Then what followed it.
  EXPECT_EQ(RowTexts(), (Words{L"sam", L"mia"}));
}

TEST_F(PredictionRowTest, SwitchedOffTheRowIsHiddenAndItsKeysDoNothing) {
  Send(L"see you soon");
  Send(L"see you soon");
  ChangeSettings([](Settings& s) { s.PredictionRow = false; });
  LayoutMainWindow();
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(IsWindowVisible(window_->control(IDC_PREDICTION_FIRST + i)));
  }
  Type(L"see ");
  EXPECT_EQ(RowTexts(), Words{});
  const std::wstring before = BoxText();
  ASSERT_TRUE(hostsim::PressKeyThroughQueue('1', hostsim::kAlt));
  EXPECT_EQ(BoxText(), before);
  EXPECT_FALSE(AnnouncePredictedWords());
  // On again: shown, and filled for what the box holds.
  ChangeSettings([](Settings& s) { s.PredictionRow = true; });
  LayoutMainWindow();
  EXPECT_TRUE(IsWindowVisible(window_->control(IDC_PREDICTION_FIRST)));
  EXPECT_EQ(RowTexts(), Words{L"you"});
}

TEST_F(PredictionRowTest, ForgetTakesThePairsWithTheRest) {
  Send(L"see you soon");
  Send(L"see you soon");
  Type(L"see ");
  ASSERT_EQ(RowTexts(), Words{L"you"});
  Clear();
  ASSERT_TRUE(ForgetLearned());
  Type(L"see ");
  EXPECT_EQ(RowTexts(), Words{});
  EXPECT_EQ(BoxText(), L"see ") << "nor any offer";
}

}  // namespace
