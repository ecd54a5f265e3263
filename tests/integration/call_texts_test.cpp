// Texts and the calls they belong to, through the built DLL and the simulated
// softphone with the typing sound on, as a user has it: what happens to the
// texts playing, waiting and still being made when a call ends, and to a
// greeting whose call has ended or has been up too long.
#include "SpeakingFixture.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace speaking;

// The settings a user has: the typing sound on (with the silenced
// microphone it needs), and whatever the case adds.
std::string WithTypingSound(const std::string& conversation = std::string()) {
  return "{\"Conversation\": {\"TypingCue\": true" +
         (conversation.empty() ? std::string() : ", " + conversation) + "}}";
}

// Call 7 is established; text A plays into it, text B waits in the queue
// with its speech, text C has just been sent and its speech has not come;
// then the host says the call has closed. A ends marked, B goes, and C plays
// on the local sound device when its speech comes, with its own line.
TEST(CallTexts, TheCallEndsWithATextPlayingOneWaitingAndOneJustSent) {
  Speaking plugin(7, WithTypingSound());
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  // One long sentence: about six seconds in the call.
  plugin.Type(L"Text A and " + std::wstring(380, L'a'));
  ASSERT_TRUE(plugin.WaitForSpeechFile(1));
  plugin.Type(L"Text B.");
  ASSERT_TRUE(HostSimulator::WaitUntil(
      [&] { return plugin.Activity().find("(+1 waiting)") != std::string::npos; },
      kLongWaitMs));
  HostSimulator::PumpMessages(1500);  // B's speech is there by now
  ASSERT_EQ(plugin.SpeechFiles().size(), 1u) << "A still plays";
  ASSERT_NE(plugin.Activity().find("Playing: Text A"), std::string::npos) << plugin.Activity();
  plugin.Type(L"Text C.");
  // Sent on this thread before anything is pumped: whether C's speech is
  // made before the host's "CLOSED" is posted or after it, the plug-in takes
  // it only after the host has said that the call ended.
  plugin.install.host.CloseCall(7, CallEvent::kThisThread);

  std::set<std::string> activity;
  ASSERT_TRUE(plugin.WaitNotingActivity(kPrefix + "Text C.\r\n", activity)) << plugin.History();
  HostSimulator::PumpMessages(500);
  const std::string history = plugin.History();
  EXPECT_EQ(Count(history, "aaa [call ended]\r\n"), 1u) << history;
  EXPECT_EQ(Count(history, "Text B."), 0u) << history;
  EXPECT_EQ(Count(history, "\r\n"), 2u) << history;
  EXPECT_EQ(Count(history, "! "), 0u) << history;
  EXPECT_LT(history.find("[call ended]"), history.find("Text C.")) << history;
  EXPECT_EQ(activity.count("Playing locally (no call): Text C."), 1u);
  EXPECT_EQ(plugin.SpeechFiles().size(), 1u) << "nothing more went into the call";
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// A greeting is meant for its call: when that call ends before the greeting
// has played, its line ends " [call ended]" at once and it is spoken
// nowhere, neither into the call that remains nor on the local sound device.
TEST(CallTexts, AGreetingWhoseCallEndsBeforeItPlaysIsSpokenNowhere) {
  const struct {
    const char* name;
    uint32_t otherCall;  // up before the start, not greeted; 0: none
  } cases[] = {{"another call remains", 7}, {"no call remains", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Speaking plugin(c.otherCall, WithTypingSound("\"GreetOnCall\": true, \"Greeting\": \"Hello there\""));
    ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
    // About six seconds, into the other call or on the local sound device.
    plugin.Type(L"Text A and " + std::wstring(380, L'a'));
    ASSERT_TRUE(HostSimulator::WaitUntil(
        [&] { return plugin.Activity().find("Text A") != std::string::npos; }, kLongWaitMs));
    plugin.install.host.EstablishCall(8);
    ASSERT_TRUE(HostSimulator::WaitUntil(
        [&] { return plugin.Activity().find("(+1 waiting)") != std::string::npos; },
        kLongWaitMs));
    plugin.install.host.CloseCall(8);
    ASSERT_TRUE(plugin.WaitForHistory(kPrefix + "Hello there [call ended]\r\n"))
        << plugin.History();
    EXPECT_EQ(Count(plugin.History(), "aaa\r\n"), 0u) << "A still plays";
    std::set<std::string> activity;
    ASSERT_TRUE(plugin.WaitNotingActivity("aaa\r\n", activity)) << plugin.History();
    HostSimulator::PumpMessages(2000);
    const std::string history = plugin.History();
    EXPECT_EQ(Count(history, "Hello there"), 1u) << history;
    EXPECT_EQ(Count(history, "\r\n"), 2u) << history;
    for (const std::string& line : activity) {
      EXPECT_EQ(line.find("Hello there"), std::string::npos) << line;
    }
    EXPECT_EQ(plugin.SpeechFiles().size(), c.otherCall != 0 ? 1u : 0u)
        << "only A went into a call";
    const hostsim::CallRecord greeted = *plugin.install.host.Call(8);
    for (const hostsim::PlayedFile& file : greeted.played) {
      EXPECT_TRUE(file.name != "Parlix_0.wav" && file.name != "Parlix_1.wav") << file.name;
    }
    ASSERT_EQ(plugin.install.host.Stop(), 0);
  }
}

// A greeting that cannot start within 10 s of its call's establishment (it
// waits behind a long text in another call) is dropped: a caller who has
// been talking for a while is not greeted.
TEST(CallTexts, AGreetingNotStartedWithinTenSecondsOfItsCallIsDropped) {
  Speaking plugin(7, WithTypingSound("\"GreetOnCall\": true, \"Greeting\": \"Hello there\""));
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  // About twelve seconds into call 7, the host's current call.
  plugin.Type(L"Text A and " + std::wstring(750, L'a'));
  ASSERT_TRUE(plugin.WaitForSpeechFile(1));
  plugin.install.host.EstablishCall(8);
  std::set<std::string> activity;
  ASSERT_TRUE(plugin.WaitNotingActivity("aaa\r\n", activity)) << plugin.History();
  HostSimulator::PumpMessages(3000);
  const std::string history = plugin.History();
  EXPECT_EQ(Count(history, "Hello there"), 0u) << history;
  EXPECT_EQ(Count(history, "\r\n"), 1u) << history;
  EXPECT_EQ(plugin.SpeechFiles(), std::vector<std::string>{"{\"file\":\"Parlix_1.wav\",\"uid\":7}"});
  EXPECT_NE(plugin.install.host.LogText().find("dropped: not started within 10 s"),
            std::string::npos);

  // A call that comes up while nothing plays is greeted as always.
  plugin.install.host.EstablishCall(9);
  ASSERT_TRUE(plugin.WaitForHistory(kPrefix + "Hello there\r\n")) << plugin.History();
  EXPECT_EQ(plugin.SpeechFiles().back(), "{\"file\":\"Parlix_0.wav\",\"uid\":9}");
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

}  // namespace
