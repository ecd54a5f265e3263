// Which keys in the input box count as typing, through the built DLL and the
// simulated softphone: only keys that change the text as typing does start
// the typing sound and run the hold phrase's clock, and the clock starts
// again after a pause in which the person listens.
#include "SpeakingFixture.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace speaking;

constexpr uint32_t kCall = 5;

size_t TypingSoundRequests(const Speaking& plugin) {
  size_t count = 0;
  for (const std::string& p : plugin.Played("PlayAudioFile")) {
    if (p.find("Parlix_typing.wav") != std::string::npos) ++count;
  }
  return count;
}

bool PutOnClipboard(const std::wstring& text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool done = false;
  if (memory != nullptr) {
    memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!done) GlobalFree(memory);
  }
  CloseClipboard();
  return done;
}

// With the typing sound on, each key is pressed in a silent call, the box
// holding a text and no key for longer than the typing window: characters,
// Backspace, Delete and pastes start the sound; keys that send, stop,
// recall, move or only hold a modifier do not.
TEST(TypingKeys, OnlyKeysThatTypeStartTheTypingSound) {
  Speaking plugin(kCall, "{\"Conversation\": {\"TypingCue\": true}}");
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  HWND input = plugin.Control(IDC_INPUT_BOX);
  ASSERT_TRUE(PutOnClipboard(L"pasted"));
  const struct {
    const char* name;
    std::function<void()> press;
    bool sound;
  } cases[] = {
      {"a character", [&] { hostsim::TypeText(input, L"x"); }, true},
      {"Backspace", [&] { hostsim::PressKey(input, VK_BACK, hostsim::kNoModifiers, L'\b'); }, true},
      {"Delete", [&] {
         SendMessageW(input, EM_SETSEL, 0, 0);
         hostsim::PressKey(input, VK_DELETE);
       }, true},
      {"Ctrl+V", [&] { hostsim::PressKey(input, 'V', hostsim::kControl, 0x16); }, true},
      {"Left", [&] { hostsim::PressKey(input, VK_LEFT); }, false},
      {"Home", [&] { hostsim::PressKey(input, VK_HOME); }, false},
      {"End", [&] { hostsim::PressKey(input, VK_END); }, false},
      {"Up (recall)", [&] { hostsim::PressKey(input, VK_UP); }, false},
      {"Shift alone", [&] { hostsim::PressKey(input, VK_SHIFT); }, false},
      {"Ctrl+A", [&] { hostsim::PressKey(input, 'A', hostsim::kControl, 1); }, false},
      {"Escape (stop)", [&] { hostsim::PressKey(input, VK_ESCAPE, hostsim::kNoModifiers, 27); },
       false},
      {"Enter (send)", [&] { hostsim::PressEnter(input); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowTextW(input, L"some text");
    SendMessageW(input, EM_SETSEL, 9, 9);
    HostSimulator::PumpMessages(2500);  // a sound of the last case is cut by now
    plugin.install.host.ClearRecords();
    c.press();
    HostSimulator::PumpMessages(400);
    EXPECT_EQ(TypingSoundRequests(plugin) != 0, c.sound);
  }
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_INPUT_BOX), L"") << "Enter sent the text";
  EXPECT_TRUE(plugin.WaitForHistory(kPrefix + "some text\r\n")) << plugin.History();
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// Typing goes on into the silent call while the sound plays; the Enter that
// sends the text cuts the sound at once (the silence file), and none starts
// again until the next typing key, however the timer ticks.
TEST(TypingKeys, SendingATextEndsTheTypingSound) {
  Speaking plugin(kCall, "{\"Conversation\": {\"TypingCue\": true}}");
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  HWND input = plugin.Control(IDC_INPUT_BOX);
  hostsim::TypeText(input, L"hello");
  ASSERT_EQ(TypingSoundRequests(plugin), 1u);
  plugin.install.host.ClearRecords();
  hostsim::PressEnter(input);
  EXPECT_EQ(plugin.Played("PlayAudioFile"),
            std::vector<std::string>{"{\"file\":\"Parlix_silence.wav\",\"uid\":5}"});
  ASSERT_TRUE(plugin.WaitForHistory(kPrefix + "hello\r\n")) << plugin.History();
  HostSimulator::PumpMessages(2000);
  EXPECT_EQ(TypingSoundRequests(plugin), 0u);
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// Types one character after another, `intervalMs` apart.
void TypeSlowly(Speaking& plugin, const std::wstring& text, DWORD intervalMs) {
  for (wchar_t character : text) {
    hostsim::TypeText(plugin.Control(IDC_INPUT_BOX), std::wstring(1, character));
    HostSimulator::PumpMessages(intervalMs);
  }
}

// The hold phrase comes after 5 s of typing. The person types for 3 s, then
// listens for 8 s (pressing nothing, or only keys that move the caret), then
// types again: the clock has started again with the typing, so the phrase
// comes only 5 s into the new typing, not at its first key.
TEST(TypingKeys, TheHoldPhraseClockStartsAgainAfterAPauseInTyping) {
  const struct {
    const char* name;
    bool moveWhileListening;
  } cases[] = {{"nothing pressed while listening", false},
               {"only Left pressed while listening", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Speaking plugin(kCall, "{\"Conversation\": {\"HoldPhraseSeconds\": 5, "
                           "\"HoldPhrase\": \"Please hold on\"}}");
    ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
    const std::string hold = kPrefix + "Please hold on\r\n";
    TypeSlowly(plugin, L"abcdef", 500);  // 3 s
    for (int second = 0; second < 8; ++second) {
      if (c.moveWhileListening) hostsim::PressKey(plugin.Control(IDC_INPUT_BOX), VK_LEFT);
      HostSimulator::PumpMessages(1000);
    }
    EXPECT_EQ(Count(plugin.History(), hold), 0u) << plugin.History();
    TypeSlowly(plugin, L"ghij", 500);  // 2 s of the new typing
    HostSimulator::PumpMessages(500);
    EXPECT_EQ(Count(plugin.History(), hold), 0u) << "too early: " << plugin.History();
    TypeSlowly(plugin, L"klmnopq", 500);  // 5.5 s of it
    EXPECT_TRUE(plugin.WaitForHistory(hold)) << plugin.History();
    ASSERT_EQ(plugin.install.host.Stop(), 0);
  }
}

}  // namespace
