// Numbers and shorthand through the built DLL: the library gets the text as a
// person says it (seen in the log "LogTextForSpeech" asks for), the history
// what was typed, the setting off hands on the typed text; and texts that
// are hard to read (10,000 characters, only digits, only symbols, an
// unpaired surrogate, mixed scripts) end in speech or a clear error line.
#include "SpeakingFixture.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using namespace speaking;

std::string Settings(bool sayNumbers) {
  return std::string("{\"Conversation\": {\"TypingCue\": false}, \"Tts\": {\"LogTextForSpeech\": "
                     "true, \"SayNumbersAsPeopleDo\": ") +
         (sayNumbers ? "true" : "false") + "}}";
}

// Puts the text into the box at once (typing 10,000 characters one by one
// would take minutes) and sends it.
void Send(Speaking& plugin, const std::wstring& text) {
  HWND box = plugin.Control(IDC_INPUT_BOX);
  SetWindowTextW(box, text.c_str());
  hostsim::PressEnter(box);
}

TEST(SaidAsPeopleDo, TheLibraryGetsWhatIsSaidTheHistoryWhatWasTyped) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    Speaking plugin(5, Settings(on));
    ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
    plugin.Type(L"Dr. Lee: call 555-0199 at 1:05, thx");
    ASSERT_TRUE(plugin.WaitForHistory(kPrefix + "Dr. Lee: call 555-0199 at 1:05, thx\r\n"))
        << plugin.History();
    const std::string said = on ? "Doctor Lee: call five five five, zero one nine nine at one oh "
                                  "five, thanks"
                                : "Dr. Lee: call 555-0199 at 1:05, thx";
    EXPECT_EQ(Count(plugin.install.host.LogText(), "Parlix: Text for speech: " + said + "\n"), 1u)
        << plugin.install.host.LogText();
    ASSERT_EQ(plugin.install.host.Stop(), 0);
  }
}

TEST(SaidAsPeopleDo, HardTextsEndInSpeechOrAClearError) {
  Speaking plugin(5, Settings(true));
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  struct Row {
    const char* name;
    std::wstring text;
  };
  std::wstring digits;
  for (int i = 0; i < 4; ++i) digits += L"0123456789";
  std::wstring symbols;
  for (int i = 0; i < 20; ++i) symbols += L"!?.,;:-_/\\()[]{}<>*'\"^`|#%&@+=~";
  const Row rows[] = {
      {"only digits", digits},
      {"only symbols", symbols},
      {"an unpaired surrogate", std::wstring(L"Take 5 kg ") + wchar_t(0xD800) + L" now"},
      {"mixed scripts", L"\x041C\x0438\x0440 5 kg, \x4F60\x597D 555-0199, \x0645\x0631\x062D\x0628\x0627"},
  };
  size_t lines = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Send(plugin, row.text);
    ++lines;
    // The text's history line (spoken, or "[not spoken]" with its error line).
    EXPECT_TRUE(plugin.WaitForHistory(kPrefix + hostsim::ToUtf8(row.text))) << plugin.History();
    EXPECT_EQ(Count(plugin.History(), "\r\n"), lines + Count(plugin.History(), "] ! "))
        << plugin.History();
  }
  EXPECT_EQ(Count(plugin.History(), "[not spoken]"), Count(plugin.History(), "] ! "));

  // 10,000 characters: speech starts; Stop ends it, and the plug-in goes on.
  std::wstring longText;
  while (longText.size() < 10000) longText += L"Call 555-0199 at 1:05 on Jan 5th, $12.49 thx. ";
  longText.resize(10000);
  const size_t files = plugin.SpeechFiles().size();
  Send(plugin, longText);
  ASSERT_TRUE(plugin.WaitForSpeechFile(files + 1)) << plugin.History();
  ASSERT_TRUE(hostsim::ClickButton(plugin.Control(IDC_STOP_BUTTON)));
  EXPECT_TRUE(plugin.WaitForHistory("[stopped]\r\n")) << plugin.History();
  plugin.Type(L"Still here at 9am.");
  EXPECT_TRUE(plugin.WaitForHistory(kPrefix + "Still here at 9am.\r\n")) << plugin.History();
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

}  // namespace
