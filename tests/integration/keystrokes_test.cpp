// Fewer keystrokes through the built DLL, from the keyboard alone, in both
// forms of the window: keys come through the thread's queue as a keyboard
// delivers them. A text is spoken with its pronunciation (the character
// voice makes 256 samples per character, so the call's file tells what the
// library was given) while the history and recall keep what was typed; a
// completion taken with Right is sent; Up and Down bring earlier texts back;
// what was sent is in the words file beside the settings file.
#include "SpeakingFixture.h"
#include "UiDriver.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using namespace speaking;

constexpr size_t kSamplesPerCharacter = 256;
// Lead and tail of a file played into a call, in samples at 16 kHz.
constexpr size_t kLeadAndTail = 2400 + 1600;
const char kPronounced[] = R"("Pronunciations": [{"Write": "Dr", "Say": "Doctor"}])";

// Each character as its key, with Shift where the layout needs it.
void TypeThroughQueue(const std::wstring& text) {
  for (wchar_t c : text) {
    const SHORT scan = VkKeyScanW(c);
    ASSERT_NE(scan, -1) << "no key for " << static_cast<int>(c);
    const unsigned modifiers = (scan & 0x100) != 0 ? hostsim::kShift : hostsim::kNoModifiers;
    ASSERT_TRUE(hostsim::PressKeyThroughQueue(LOBYTE(scan), modifiers));
  }
}

void Press(UINT key) { ASSERT_TRUE(hostsim::PressKeyThroughQueue(key)); }

struct Form {
  const char* name;
  std::string settings;
  int button;  // the host button that holds the window; 0: free-standing
};

void RunTheKeys(const Form& form) {
  SCOPED_TRACE(form.name);
  Speaking plugin(5, form.settings);
  if (form.button != 0) plugin.install.host.CreateButton(form.button, 440, 380);
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  if (form.button != 0) {
    ASSERT_EQ(GetParent(plugin.window), plugin.install.host.ButtonHandle(form.button));
  }
  HWND box = plugin.Control(IDC_INPUT_BOX);
  SetActiveWindow(GetAncestor(plugin.window, GA_ROOT));
  SetFocus(box);
  ASSERT_EQ(GetFocus(), box);
  const auto boxText = [&] { return hostsim::ControlText(plugin.window, IDC_INPUT_BOX); };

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
  ASSERT_TRUE(testing_support::ReadFileBytes(plugin.install.profileDir + L"\\Parlix_words.json",
                                             words));
  EXPECT_NE(words.find("\"dr Okafor and Siobhan\""), std::string::npos) << words;
  EXPECT_EQ(words.find("Doctor"), std::string::npos) << "kept as typed";
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// Without the typing sound, whose files would join the speech in the call.
const char kQuietTyping[] = R"("Conversation": {"TypingCue": false})";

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
