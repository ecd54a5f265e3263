// Fewer keystrokes in the input box, with the plug-in's code in this program
// and its main window made by that code: earlier texts at Up and Down, the
// completion offered inline as the selection, what is kept in the words file.
// Keys come as a keyboard delivers them to the box (UiDriver).
#include "settings/CurrentSettings.h"
#include "conversation/History.h"
#include "typing/Learning.h"
#include "conversation/StatusLines.h"
#include "entry/TextEntry.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"
#include "words/file/WordsFile.h"

#include "FakeHost.h"
#include "TestMainWindow.h"
#include "TestSupport.h"
#include "DialogDriver.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace parlix;
using testing_support::ScratchDir;
using testing_support::TestMainWindow;
using testing_support::WriteTextFile;

namespace {

using Texts = std::vector<std::wstring>;

struct Selection {
  DWORD start = 0;
  DWORD end = 0;
  bool operator==(const Selection& other) const {
    return start == other.start && end == other.end;
  }
};

class InputAssistTest : public ::testing::Test {
 protected:
  void SetUp() override { Begin(true); }
  void TearDown() override { End(); }

  void Begin(bool learnWords, const std::string& quickText = std::string()) {
    Settings settings;
    settings.LearnWords = learnWords;
    settings.QuickTexts[0].Text = quickText;
    ReplaceSettings(settings);
    PluginPaths paths;
    paths.moduleBaseName = L"Parlix";
    paths.configPath = dir_ / L"Parlix.cfg";
    SetCurrentPaths(paths);
    StartLearning(WordsPath());
    window_ = std::make_unique<TestMainWindow>();
  }
  void End() {
    window_.reset();
    StopLearning();
    ReplaceSettings(Settings());
    SetCurrentPaths(PluginPaths());
    ClearHistory();
    SetStatusText(std::wstring());
  }
  std::wstring WordsPath() const { return dir_ / L"Parlix_words.json"; }
  HWND Box() const { return window_->control(IDC_INPUT_BOX); }
  std::wstring BoxText() const { return hostsim::ControlText(window_->handle(), IDC_INPUT_BOX); }
  Selection BoxSelection() const {
    Selection selection;
    SendMessageW(Box(), EM_GETSEL, reinterpret_cast<WPARAM>(&selection.start),
                 reinterpret_cast<LPARAM>(&selection.end));
    return selection;
  }
  void Type(const std::wstring& text) { hostsim::TypeText(Box(), text); }
  void Press(UINT key, unsigned modifiers = hostsim::kNoModifiers) {
    hostsim::PressKey(Box(), key, modifiers, key == VK_BACK ? L'\b' : 0);
  }
  void Enter() { hostsim::PressEnter(Box()); }
  // Sends a text as typed, line breaks with Shift+Enter.
  void Send(const std::wstring& text) {
    SetWindowTextW(Box(), WithCrLf(text).c_str());
    Enter();
  }
  // The newest text sent (what was handed on to be spoken).
  std::wstring LastSent() const {
    const Texts& texts = RecallableTexts();
    return texts.empty() ? std::wstring() : texts.back();
  }

  void SpeakEachSentence() {
    ChangeSettings([](Settings& s) { s.SpeakEachSentence = true; });
  }
  // Pastes `text` through the clipboard, as Ctrl+V does.
  void Paste(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(Box()));
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    ASSERT_NE(memory, nullptr);
    memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, memory), nullptr);
    CloseClipboard();
    SendMessageW(Box(), WM_PASTE, 0, 0);
  }
  bool FileLeft(const std::wstring& path) const {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  testing_support::FakeHost host_;
  ScratchDir dir_;
  std::unique_ptr<TestMainWindow> window_;
};

// ---- Recall -----------------------------------------------------------------

TEST_F(InputAssistTest, UpGoesBackDownForwardAndPastTheNewestTheBoxEmpties) {
  Send(L"first");
  Send(L"second\nline two");
  Send(L"third");
  const struct {
    UINT key;
    const wchar_t* shown;
  } steps[] = {
      {VK_UP, L"third"},
      {VK_UP, L"second\r\nline two"},  // several lines come back whole
      {VK_UP, L"first"},
      {VK_UP, L"first"},  // the oldest stays
      {VK_DOWN, L"second\r\nline two"},
      {VK_DOWN, L"third"},
      {VK_DOWN, L""},
      {VK_DOWN, L""},
      {VK_UP, L"third"},
  };
  for (const auto& step : steps) {
    Press(step.key);
    EXPECT_EQ(BoxText(), step.shown);
    const DWORD end = static_cast<DWORD>(BoxText().size());
    EXPECT_EQ(BoxSelection(), (Selection{end, end})) << "the caret at the end";
  }
}

TEST_F(InputAssistTest, AnEditedRecallIsTextAndSendingItMakesItTheNewest) {
  Send(L"one");
  Send(L"two");
  Press(VK_UP);
  Press(VK_UP);
  ASSERT_EQ(BoxText(), L"one");
  Type(L"!");
  Press(VK_UP);  // moves the caret in the edited text, recalls nothing
  EXPECT_EQ(BoxText(), L"one!");
  Press(VK_DOWN);
  EXPECT_EQ(BoxText(), L"one!");
  Enter();
  EXPECT_EQ(LastSent(), L"one!");
  // A recalled text sent again unchanged is not recalled twice.
  Press(VK_UP);
  Press(VK_UP);
  ASSERT_EQ(BoxText(), L"two");
  Enter();
  EXPECT_EQ(RecallableTexts(), (Texts{L"one", L"one!", L"two"}));
  Press(VK_UP);
  EXPECT_EQ(BoxText(), L"two");
  Press(VK_UP);
  EXPECT_EQ(BoxText(), L"one!");
}

TEST_F(InputAssistTest, UpInAMultiLineDraftMovesTheCaret) {
  Send(L"sent");
  Type(L"a");
  Press(VK_UP);
  EXPECT_EQ(BoxText(), L"a");
  SetWindowTextW(Box(), L"line\r\nline");
  Press(VK_UP);
  EXPECT_EQ(BoxText(), L"line\r\nline");
  EXPECT_LT(BoxSelection().start, 6u) << "the caret went up a line";
}

TEST_F(InputAssistTest, TextsOfEarlierRunsComeBack) {
  Send(L"from the first run");
  End();
  Begin(true);
  Press(VK_UP);
  EXPECT_EQ(BoxText(), L"from the first run");
}

// ---- Completion -------------------------------------------------------------

TEST_F(InputAssistTest, AnOfferIsTheSelectionAfterTheCaretAndRightAcceptsIt) {
  Send(L"Thursday is fine");
  Type(L"t");
  EXPECT_EQ(BoxText(), L"t") << "nothing before the second letter";
  Type(L"h");
  EXPECT_EQ(BoxText(), L"thursday is fine") << "the rest of an earlier text";
  EXPECT_EQ(BoxSelection(), (Selection{2, 16})) << "what a screen reader reads";
  Press(VK_RIGHT);
  EXPECT_EQ(BoxText(), L"thursday is fine");
  EXPECT_EQ(BoxSelection(), (Selection{16, 16}));
  Enter();
  EXPECT_EQ(LastSent(), L"thursday is fine");
  Type(L"Not th");  // a word
  EXPECT_EQ(BoxText(), L"Not thursday");
  EXPECT_EQ(BoxSelection(), (Selection{6, 12}));
  Press(VK_END);
  EXPECT_EQ(BoxSelection(), (Selection{12, 12}));
  Type(L" then");
  Enter();
  EXPECT_EQ(LastSent(), L"Not thursday then");
}

TEST_F(InputAssistTest, TypingOnReplacesTheOfferAndAMatchingLetterKeepsTheRest) {
  Send(L"Thursday");
  Type(L"thu");
  EXPECT_EQ(BoxText(), L"thursday");
  EXPECT_EQ(BoxSelection(), (Selection{3, 8}));
  Type(L"R");
  EXPECT_EQ(BoxText(), L"thuRsday");
  EXPECT_EQ(BoxSelection(), (Selection{4, 8}));
  Type(L"x");
  EXPECT_EQ(BoxText(), L"thuRx");
  EXPECT_EQ(BoxSelection(), (Selection{5, 5}));
}

TEST_F(InputAssistTest, BackspaceRemovesTheOfferAndOffersNothingNew) {
  Send(L"Thursday");
  Type(L"thu");
  Press(VK_BACK);
  EXPECT_EQ(BoxText(), L"thu");
  EXPECT_EQ(BoxSelection(), (Selection{3, 3}));
  Press(VK_BACK);
  EXPECT_EQ(BoxText(), L"th");
  Type(L"u");
  EXPECT_EQ(BoxText(), L"thursday") << "offered again on the next letter";
  Press(VK_DELETE);
  EXPECT_EQ(BoxText(), L"thu");
}

// However the box is left or sent, an offer not accepted is not text.
TEST_F(InputAssistTest, AnOfferNotAcceptedIsNeverSent) {
  Send(L"Thursday");
  const struct {
    const char* name;
    std::function<void()> act;
    const wchar_t* left;
  } cases[] = {
      {"Enter", [this] { Enter(); }, L""},
      {"Send button",
       [this] { hostsim::SendCommand(window_->handle(), IDC_SEND_BUTTON); }, L""},
      {"Left", [this] { Press(VK_LEFT); }, L"thu"},
      {"Home", [this] { Press(VK_HOME); }, L"thu"},
      {"Shift+End", [this] { Press(VK_END, hostsim::kShift); }, L"thu"},
      {"Escape", [this] { Press(VK_ESCAPE); }, L"thu"},
      {"Ctrl+A", [this] { Press('A', hostsim::kControl); }, L"thu"},
      {"a click", [this] { SendMessageW(Box(), WM_LBUTTONDOWN, 0, 0);
                           SendMessageW(Box(), WM_LBUTTONUP, 0, 0); }, L"thu"},
      {"the focus leaving", [this] { SendMessageW(Box(), WM_KILLFOCUS, 0, 0); }, L"thu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowTextW(Box(), L"");
    Type(L"thu");
    ASSERT_EQ(BoxText(), L"thursday");
    c.act();
    EXPECT_EQ(BoxText(), c.left);
    if (BoxText().empty()) {
      EXPECT_EQ(LastSent(), L"thu");
    }
  }
}

// A finished sentence that leaves the box while an offer follows it: the
// offer moves with the text and stays an offer, so Enter does not send it.
TEST_F(InputAssistTest, AnOfferStaysAnOfferWhenASentenceLeavesTheBoxBeforeIt) {
  SpeakEachSentence();
  const struct {
    const char* name;
    const wchar_t* typedOn;  // after the sentence left, before Enter
    Selection selection;
    const wchar_t* sent;     // by Enter; empty: nothing
  } cases[] = {
      {"Enter at once", L"", {0, 12}, L""},
      {"typing on over it", L"Not", {3, 12}, L"Not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetLearned();
    Send(L"Yes. Not thursday");
    Type(L"Ye");
    ASSERT_EQ(BoxText(), L"Yes. Not thursday");
    Type(L"s. ");  // each letter typed over the offer keeps the rest of it
    EXPECT_EQ(LastSent(), L"Yes.");
    Type(c.typedOn);
    EXPECT_EQ(BoxText(), L"Not thursday");
    EXPECT_EQ(BoxSelection(), c.selection) << "still offered, after the caret";
    Enter();
    EXPECT_EQ(BoxText(), L"");
    EXPECT_EQ(LastSent(), *c.sent ? c.sent : L"Yes.");
    EXPECT_EQ(RecallableTexts().size(), *c.sent ? 3u : 2u);
  }
}

// ---- Each finished sentence -------------------------------------------------------

// Only a sentence end typed at the caret sends a sentence; an abbreviation
// or an initial is no sentence end.
TEST_F(InputAssistTest, OnlyASentenceEndTypedNowIsSent) {
  SpeakEachSentence();
  const struct {
    const wchar_t* typed;
    const wchar_t* left;
    Texts sent;
  } cases[] = {
      {L"Please ask Dr. Smith", L"Please ask Dr. Smith", {}},
      {L"Mr. and Mrs. Jones, Ms. Lee of St. Mary's", L"Mr. and Mrs. Jones, Ms. Lee of St. Mary's",
       {}},
      {L"It is No. 5, e.g. blue, i.e. not red, pens etc. and cats vs. dogs",
       L"It is No. 5, e.g. blue, i.e. not red, pens etc. and cats vs. dogs", {}},
      {L"Ask J. R. Smith", L"Ask J. R. Smith", {}},
      {L"So do I. Call Dr. Lee. Now", L"Now", {L"So do I.", L"Call Dr. Lee."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ForgetLearned();
    SetWindowTextW(Box(), L"");
    Type(c.typed);
    EXPECT_EQ(BoxText(), c.left);
    EXPECT_EQ(RecallableTexts(), c.sent);
  }
}

// A recalled, pasted or edited text sends nothing until a sentence end is
// typed at the caret.
TEST_F(InputAssistTest, ARecalledPastedOrEditedTextSendsNoSentence) {
  SpeakEachSentence();
  Send(L"Hello. World");
  Press(VK_UP);
  ASSERT_EQ(BoxText(), L"Hello. World");
  Press(VK_BACK);
  EXPECT_EQ(BoxText(), L"Hello. Worl");
  Press(VK_BACK);
  EXPECT_EQ(RecallableTexts(), (Texts{L"Hello. World"}));

  SetWindowTextW(Box(), L"");
  Paste(L"Good. Morning. ");
  EXPECT_EQ(BoxText(), L"Good. Morning. ");
  // An edit in the middle that leaves a sentence end elsewhere.
  SendMessageW(Box(), EM_SETSEL, 0, 0);
  Type(L"x");
  Press(VK_DELETE);
  EXPECT_EQ(BoxText(), L"xood. Morning. ");
  EXPECT_EQ(RecallableTexts(), (Texts{L"Hello. World"}));

  // Typed at the end, the blank finishes what the box holds before it.
  SetWindowTextW(Box(), L"Hello. World");
  SendMessageW(Box(), EM_SETSEL, 12, 12);
  Type(L"! ");
  EXPECT_EQ(BoxText(), L"");
  EXPECT_EQ(LastSent(), L"Hello. World!");
}

// ---- What is kept -------------------------------------------------------------

// Numbers said to a caller stay off the disk: a word with a digit is never
// learned, and a text with a run of six or more digits (a card, an account,
// a phone number, written with or without blanks or dashes) is recalled in
// this run only.
TEST_F(InputAssistTest, NumbersAreNotKept) {
  const Texts numbers = {L"My card is 4111 1111 1111 1111", L"Account 12345678 please",
                         L"Call 555-123-4567", L"the code is 123456"};
  Send(L"Room 12b at 10:30 with Anna");
  for (const std::wstring& text : numbers) Send(text);
  Texts recallable = {L"Room 12b at 10:30 with Anna"};
  recallable.insert(recallable.end(), numbers.begin(), numbers.end());
  EXPECT_EQ(RecallableTexts(), recallable) << "this run recalls them all";
  LearnedWords kept;
  FinishSavingLearned();  // the file is written off the UI thread
  ASSERT_EQ(LoadWordsFile(WordsPath(), kept), kWordsRead);
  EXPECT_EQ(kept.texts, (Texts{L"Room 12b at 10:30 with Anna"}));
  for (const LearnedWord& word : kept.words) {
    SCOPED_TRACE(word.word);
    EXPECT_EQ(word.word.find_first_of(L"0123456789"), std::wstring::npos);
  }
  std::string file;
  ASSERT_TRUE(testing_support::ReadFileBytes(WordsPath(), file));
  for (const char* digits : {"4111", "12345678", "555", "123456"}) {
    EXPECT_EQ(file.find(digits), std::string::npos) << digits;
  }
  End();
  Begin(true);
  EXPECT_EQ(RecallableTexts(), (Texts{L"Room 12b at 10:30 with Anna"}));
}

TEST_F(InputAssistTest, SentTextsAreKeptButNothingUnsent) {
  Send(L"Can you hear me?");
  Type(L"draft never sent");
  LearnedWords kept;
  FinishSavingLearned();  // the file is written off the UI thread
  ASSERT_EQ(LoadWordsFile(WordsPath(), kept), kWordsRead);
  EXPECT_EQ(kept.texts, (Texts{L"Can you hear me?"}));
  for (const LearnedWord& word : kept.words) EXPECT_NE(word.key, L"draft");
}

TEST_F(InputAssistTest, WithLearnWordsOffNothingIsWrittenAndOnlyQuickTextsComplete) {
  End();
  Begin(false, "Thank you for calling");
  Send(L"Thursday");
  FinishSavingLearned();  // the file is written off the UI thread
  EXPECT_EQ(GetFileAttributesW(WordsPath().c_str()), INVALID_FILE_ATTRIBUTES);
  Type(L"thu");
  EXPECT_EQ(BoxText(), L"thu");
  SetWindowTextW(Box(), L"");
  Type(L"tha");
  EXPECT_EQ(BoxText(), L"thank you for calling");
  SetWindowTextW(Box(), L"");
  Press(VK_UP);
  EXPECT_EQ(BoxText(), L"Thursday") << "this run's texts are recalled, in memory only";
  // Switched on during the run: the file is read before anything is written.
  End();
  ASSERT_TRUE(WriteTextFile(WordsPath(), "{\"Texts\": [\"kept earlier\"]}"));
  Begin(false);
  ChangeSettings([](Settings& s) { s.LearnWords = true; });
  Send(L"now learned");
  LearnedWords kept;
  FinishSavingLearned();  // the file is written off the UI thread
  ASSERT_EQ(LoadWordsFile(WordsPath(), kept), kWordsRead);
  EXPECT_EQ(kept.texts, (Texts{L"kept earlier", L"now learned"}));
}

TEST_F(InputAssistTest, ForgetDeletesTheFileAndTheMemory) {
  Send(L"Thursday");
  FinishSavingLearned();  // the file is written off the UI thread
  ASSERT_NE(GetFileAttributesW(WordsPath().c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(ForgetLearned());
  EXPECT_EQ(GetFileAttributesW(WordsPath().c_str()), INVALID_FILE_ATTRIBUTES);
  Press(VK_UP);
  EXPECT_EQ(BoxText(), L"");
  Type(L"thu");
  EXPECT_EQ(BoxText(), L"thu");
  EXPECT_TRUE(ForgetLearned()) << "no file is no failure";
}

// The copy of an unusable file and a ".tmp" left by a save cut short hold
// learned texts too: Forget removes them with the file.
TEST_F(InputAssistTest, ForgetRemovesTheCopiesOfTheFileToo) {
  Send(L"Thursday");
  FinishSavingLearned();
  const std::wstring copies[] = {WordsPath(), WordsPath() + L".bad", WordsPath() + L".tmp"};
  ASSERT_TRUE(WriteTextFile(copies[1], "{\"Texts\": [\"set aside\""));
  ASSERT_TRUE(WriteTextFile(copies[2], "{\"Texts\": [\"half saved\"]}"));
  EXPECT_TRUE(ForgetLearned());
  for (const std::wstring& path : copies) EXPECT_FALSE(FileLeft(path)) << WideToUtf8(path);
  // Only copies left behind: they go too.
  ASSERT_TRUE(WriteTextFile(copies[1], "x"));
  EXPECT_TRUE(ForgetLearned());
  EXPECT_FALSE(FileLeft(copies[1]));
}

// The menu command asks first: No keeps everything, Yes forgets.
TEST_F(InputAssistTest, ForgetFromTheMenuAsksFirst) {
  Send(L"Thursday");
  FinishSavingLearned();
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
    std::wstring question;
    hostsim::DialogScript script({{L"Forget what Parlix learned", [&](HWND box) {
                                     question = hostsim::ControlText(box, 0xFFFF);
                                     hostsim::PostClick(box, answer);
                                   }}});
    SendMessageW(window_->handle(), WM_COMMAND, IDM_FORGET_LEARNED, 0);
    EXPECT_TRUE(script.Finished()) << script.Problems();
    EXPECT_NE(question.find(L"Forget every text and word"), std::wstring::npos) << question.size();
    const bool kept = GetFileAttributesW(WordsPath().c_str()) != INVALID_FILE_ATTRIBUTES;
    EXPECT_EQ(kept, answer == IDNO);
    EXPECT_EQ(RecallableTexts().size(), answer == IDNO ? 1u : 0u);
  }
}

TEST_F(InputAssistTest, ACorruptFileIsSetAsideAtStart) {
  End();
  ASSERT_TRUE(WriteTextFile(WordsPath(), "{\"Texts\": "));
  Begin(true);
  std::string copy;
  ASSERT_TRUE(testing_support::ReadFileBytes(WordsPath() + L".bad", copy));
  EXPECT_EQ(copy, "{\"Texts\": ");
  Send(L"after");
  LearnedWords kept;
  FinishSavingLearned();  // the file is written off the UI thread
  ASSERT_EQ(LoadWordsFile(WordsPath(), kept), kWordsRead);
  EXPECT_EQ(kept.texts, (Texts{L"after"}));
}

TEST(WordsFilePath, BesideTheSettingsFile) {
  EXPECT_EQ(WordsFilePath(L"C:\\Users\\a\\Vrel\\Parlix.cfg", L"Parlix"),
            L"C:\\Users\\a\\Vrel\\Parlix_words.json");
  EXPECT_EQ(WordsFilePath(L"D:/p/My.cfg", L"My"), L"D:/p/My_words.json");
}

}  // namespace
