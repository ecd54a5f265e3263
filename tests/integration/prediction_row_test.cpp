// The row of predicted words through the built DLL, from the keyboard alone,
// in both forms of the window, with the start list the plug-in ships in its
// data directory: a new user's first "thank" is followed by "you" in the
// row; Alt+1 puts it in with a blank; what is sent is learned with its word
// pairs, which the words file keeps; the next time the text is offered after
// the blank.
#include "KeyboardFixture.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using namespace keyboard;
using speaking::kPrefix;
using speaking::Speaking;

void RunTheRow(const Form& form) {
  SCOPED_TRACE(form.name);
  Typed typed(form);
  Speaking& plugin = typed.plugin;
  const std::wstring list = plugin.install.dataDir + L"\\start-words-en.txt";
  ASSERT_TRUE(CopyFileW(PARLIX_START_WORDS_FILE, list.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(typed.Start());
  HWND box = typed.box;
  const auto boxText = [&] { return typed.BoxText(); };
  const auto cell = [&](int i) { return hostsim::ControlText(plugin.window, IDC_PREDICTION_FIRST + i); };

  // The row lies inside the window, above the input box, shown.
  const RECT input = hostsim::ChildRect(box);
  const SIZE client = hostsim::ClientSize(plugin.window);
  for (int i = 0; i < 5; ++i) {
    HWND control = plugin.Control(IDC_PREDICTION_FIRST + i);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(IsWindowVisible(control));
    const RECT rect = hostsim::ChildRect(control);
    EXPECT_LE(rect.bottom, input.top);
    EXPECT_GT(rect.right - rect.left, 0);
    EXPECT_LE(rect.right, client.cx);
  }

  // Nothing learned yet: the start list fills the row.
  TypeThroughQueue(L"thank ");
  EXPECT_EQ(cell(0), L"you");
  EXPECT_EQ(boxText(), L"thank ") << "the start list's next word is not offered inline";
  Press('1', hostsim::kAlt);
  EXPECT_EQ(boxText(), L"thank you ");
  EXPECT_EQ(GetFocus(), box);
  TypeThroughQueue(L"very much");
  Press(VK_RETURN);
  ASSERT_TRUE(plugin.WaitForHistory(kPrefix + "thank you very much\r\n")) << plugin.History();

  // Learned: the text it begins is offered after the blank; Right takes it.
  TypeThroughQueue(L"thank you ");
  EXPECT_EQ(boxText(), L"thank you very much");
  Press(VK_RIGHT);
  Press(VK_RETURN);
  ASSERT_TRUE(plugin.WaitForHistory(kPrefix + "thank you very much\r\n", 2)) << plugin.History();

  std::string words;
  ASSERT_NO_FATAL_FAILURE(typed.StopAndReadWords(words));
  EXPECT_NE(words.find("\"Pairs\""), std::string::npos) << words;
  EXPECT_NE(words.find("[\"thank\",\"you\",2]"), std::string::npos) << "sent twice: " << words;
}

TEST(PredictionRow, FromTheKeyboardInTheFreeStandingWindow) {
  RunTheRow({"free-standing", std::string("{") + kQuietTyping + "}", 0});
}

TEST(PredictionRow, FromTheKeyboardInTheEmbeddedWindow) {
  RunTheRow({"embedded",
             std::string("{\"Window\": {\"EmbedButtonId\": 2}, ") + kQuietTyping + "}", 2});
}

}  // namespace
