// Fewer keystrokes through the built DLL, from the keyboard alone, in both
// forms of the window: keys come through the thread's queue as a keyboard
// delivers them. A text is spoken with its pronunciation (the character
// voice makes 256 samples per character, so the call's file tells what the
// library was given) while the history and recall keep what was typed; a
// completion taken with Right is sent; Up and Down bring earlier texts back;
// what was sent is in the words file beside the settings file.
#include "KeyboardFixture.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using namespace keyboard;
using speaking::kPrefix;
using speaking::Speaking;

constexpr size_t kSamplesPerCharacter = 256;
// Lead and tail of a file played into a call, in samples at 16 kHz.
constexpr size_t kLeadAndTail = 2400 + 1600;
const char kPronounced[] = R"("Pronunciations": [{"Write": "Dr", "Say": "Doctor"}])";

void RunTheKeys(const Form& form) {
  SCOPED_TRACE(form.name);
  Typed typed(form);
  ASSERT_NO_FATAL_FAILURE(typed.Start());
  Speaking& plugin = typed.plugin;
  HWND box = typed.box;
  const auto boxText = [&] { return typed.BoxText(); };

  // Said with its pronunciation, logged as typed.
  TypeThroughQueue(L"Dr Okafor");
  Press(VK_RETURN);
  ASSERT_TRUE(plugin.WaitForHistory(kPrefix + "Dr Okafor\r\n")) << plugin.History();
  ASSERT_TRUE(plugin.WaitForSpeechFile(1));
  const hostsim::CallRecord first = *plugin.install.host.Call(5);
  ASSERT_EQ(first.played.size(), 2u) << "the silence file, then the speech";
  EXPECT_EQ(first.played[1].fileSamples, kLeadAndTail + 13 * kSamplesPerCharacter)
      << "\"Doctor Okafor\" was spoken";

  // Two letters offer the rest of the text; Right takes it, Enter sends it.
  TypeThroughQueue(L"dr");
  EXPECT_EQ(boxText(), L"dr Okafor");
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 9u);
  Press(VK_RIGHT);
  TypeThroughQueue(L" and Siobhan");
  Press(VK_RETURN);
  ASSERT_TRUE(plugin.WaitForHistory(kPrefix + "dr Okafor and Siobhan\r\n")) << plugin.History();

  // An offer not taken is not sent.
  TypeThroughQueue(L"dr");
  EXPECT_EQ(boxText(), L"dr Okafor and Siobhan");
  Press(VK_RETURN);
  ASSERT_TRUE(plugin.WaitForHistory(kPrefix + "dr\r\n")) << plugin.History();

  // Earlier texts at Up and Down, as typed.
  const std::vector<std::pair<UINT, std::wstring>> steps = {
      {VK_UP, L"dr"}, {VK_UP, L"dr Okafor and Siobhan"}, {VK_UP, L"Dr Okafor"},
      {VK_DOWN, L"dr Okafor and Siobhan"}, {VK_DOWN, L"dr"}, {VK_DOWN, L""}};
  for (const auto& step : steps) {
    Press(step.first);
    EXPECT_EQ(boxText(), step.second);
  }
  std::string words;
  ASSERT_NO_FATAL_FAILURE(typed.StopAndReadWords(words));
  EXPECT_NE(words.find("\"dr Okafor and Siobhan\""), std::string::npos) << words;
  EXPECT_EQ(words.find("Doctor"), std::string::npos) << "kept as typed";
}

TEST(Keystrokes, FromTheKeyboardInTheFreeStandingWindow) {
  RunTheKeys({"free-standing",
              std::string("{\"Tts\": {") + kPronounced + "}, " + kQuietTyping + "}", 0});
}

TEST(Keystrokes, FromTheKeyboardInTheEmbeddedWindow) {
  RunTheKeys({"embedded",
              std::string("{\"Window\": {\"EmbedButtonId\": 2}, \"Tts\": {") + kPronounced +
                  "}, " + kQuietTyping + "}",
              2});
}

}  // namespace
