// A text of several sentences through the built DLL with the real library:
// each sentence plays into the call as its own file as soon as it has been
// synthesised, while the text stays one text for the history, the activity
// line, Stop, Repeat and the end of the call. A text of one sentence makes
// exactly the host requests it always made.
#include "SpeakingFixture.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace speaking;

// The character voice's frontend ends a sentence at its full stop; the blank
// after it begins the next one. Every character found in the voice's tokens
// gives 256 samples at 16 kHz, so the call's recording (16 kHz as well) holds
// each sentence sample for sample.
const std::wstring kThreeSentences = L"One. Three three three. Two two.";
const std::string kThreeSentencesUtf8 = "One. Three three three. Two two.";
const std::vector<size_t> kSentenceSamples = {4 * 256, 19 * 256, 9 * 256};
constexpr size_t kSamplesPerCharacter = 256;
// Silence in the recording that separates two parts: at least their lead.
constexpr uint32_t kPauseMs = 20;

// The stretches of sound in a call's recording, in order, as sample counts.
// Each sentence starts with a zero sample (its first sine starts at 0), which
// falls into the pause before it.
std::vector<size_t> Sounds(const hostsim::CallRecord& call) {
  const std::vector<hostsim::SilentStretch> silences =
      hostsim::FindSilences(call.recording, kPauseMs);
  std::vector<size_t> sounds;
  size_t from = 0;
  for (const hostsim::SilentStretch& silence : silences) {
    if (silence.start > from) sounds.push_back(silence.start - from);
    from = silence.start + silence.length;
  }
  if (call.recording.size() > from) sounds.push_back(call.recording.size() - from);
  return sounds;
}

// Every sound is the next expected sentence, give or take its first sample.
void ExpectSentences(const std::vector<size_t>& sounds, const std::vector<size_t>& expected) {
  ASSERT_EQ(sounds.size(), expected.size());
  for (size_t i = 0; i < sounds.size(); ++i) {
    EXPECT_GE(sounds[i] + 1, expected[i]) << "sentence " << i;
    EXPECT_LE(sounds[i], expected[i]) << "sentence " << i;
  }
}

TEST(StreamedSpeech, ATextOfSeveralSentencesPlaysInPartsAndRepeatPlaysThemAgain) {
  // Without silencing the call gets its microphone back, but only once the
  // text's last part has ended.
  Speaking plugin(5, "{\"Tts\": {\"SilenceMicrophone\": false}}");
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  plugin.install.host.ClearRecords();
  plugin.Type(kThreeSentences);
  std::set<std::string> activity;
  const std::string line = kPrefix + kThreeSentencesUtf8 + "\r\n";
  ASSERT_TRUE(plugin.WaitNotingActivity(line, activity)) << plugin.History();

  // Three files, one per sentence, into the one call: it was chosen once.
  EXPECT_EQ(plugin.SpeechFiles(), (std::vector<std::string>{
                                      "{\"file\":\"Parlix_1.wav\",\"uid\":5}",
                                      "{\"file\":\"Parlix_0.wav\",\"uid\":5}",
                                      "{\"file\":\"Parlix_1.wav\",\"uid\":5}"}));
  EXPECT_EQ(plugin.Played("GetCallAudioState").front(), "{}");
  size_t chosen = 0;
  for (const std::string& p : plugin.Played("GetCallAudioState")) chosen += p == "{}" ? 1 : 0;
  EXPECT_EQ(chosen, 1u);
  EXPECT_EQ(plugin.Played("SetAudioInput"),
            std::vector<std::string>{"{\"configured\":true,\"uid\":5}"});
  // One history line, without a mark; the whole text on the activity line
  // while it played.
  EXPECT_EQ(Count(plugin.History(), kThreeSentencesUtf8), 1u) << plugin.History();
  EXPECT_EQ(Count(plugin.History(), " ["), 0u) << plugin.History();
  activity.erase("");
  activity.erase("Generating...");
  EXPECT_EQ(activity, std::set<std::string>{"Playing: " + kThreeSentencesUtf8});
  EXPECT_EQ(plugin.Activity(), "");

  // The call heard every sentence, in order, each played to its end.
  const hostsim::CallRecord call = *plugin.install.host.Call(5);
  ASSERT_EQ(call.played.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(call.played[i].end, hostsim::PlayEnd::kCompleted) << i;
  ExpectSentences(Sounds(call), kSentenceSamples);

  // Repeat: the same three parts again, from the samples kept, one more line.
  plugin.install.host.ClearRecords();
  ASSERT_TRUE(hostsim::ClickButton(plugin.Control(IDC_REPEAT_BUTTON)));
  ASSERT_TRUE(plugin.WaitForHistory(line, 2)) << plugin.History();
  EXPECT_EQ(plugin.SpeechFiles().size(), 3u);
  const hostsim::CallRecord repeated = *plugin.install.host.Call(5);
  ASSERT_EQ(repeated.played.size(), 6u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(repeated.played[i + 3].fileSamples, repeated.played[i].fileSamples) << i;
  }
  std::vector<size_t> twice = kSentenceSamples;
  twice.insert(twice.end(), kSentenceSamples.begin(), kSentenceSamples.end());
  ExpectSentences(Sounds(repeated), twice);
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// The second sentence is long enough to act while it plays.
const std::wstring kLongMiddle =
    L"Short. This middle sentence goes on for a good while so that the test can act while it "
    L"is being played into the call and nothing ends too early. The end.";

TEST(StreamedSpeech, StopDuringTheSecondPartEndsTheTextAndNothingMorePlays) {
  Speaking plugin(5);
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  plugin.Type(kLongMiddle);
  ASSERT_TRUE(plugin.WaitForSpeechFile(2));
  ASSERT_TRUE(hostsim::ClickButton(plugin.Control(IDC_STOP_BUTTON)));
  EXPECT_EQ(Count(plugin.History(), "nothing ends too early. The end. [stopped]\r\n"), 1u)
      << plugin.History();
  // The silence file cut the second part off; the third never plays.
  EXPECT_EQ(plugin.Played("PlayAudioFile").back(),
            "{\"file\":\"Parlix_silence.wav\",\"uid\":5}");
  HostSimulator::PumpMessages(1000);
  EXPECT_EQ(plugin.SpeechFiles().size(), 2u);
  const hostsim::CallRecord call = *plugin.install.host.Call(5);
  ASSERT_EQ(call.played.size(), 4u);
  EXPECT_EQ(call.played[1].end, hostsim::PlayEnd::kCompleted);
  EXPECT_EQ(call.played[2].end, hostsim::PlayEnd::kCut);
  EXPECT_EQ(plugin.Activity(), "");
  EXPECT_FALSE(IsWindowEnabled(plugin.Control(IDC_STOP_BUTTON)));
  EXPECT_EQ(Count(plugin.History(), "\r\n"), 1u) << plugin.History();
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

TEST(StreamedSpeech, TheCallEndingDuringAPartEndsTheText) {
  Speaking plugin(5);
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  plugin.Type(kLongMiddle);
  ASSERT_TRUE(plugin.WaitForSpeechFile(2));
  plugin.install.host.CloseCall(5);  // the event comes from another thread
  ASSERT_TRUE(plugin.WaitForHistory("The end. [call ended]\r\n")) << plugin.History();
  // The rest of the text is dropped: nothing more into the call, nothing
  // locally, nothing for the closed call at stop.
  HostSimulator::PumpMessages(1000);
  EXPECT_EQ(plugin.SpeechFiles().size(), 2u);
  EXPECT_EQ(plugin.Activity(), "");
  EXPECT_EQ(Count(plugin.History(), "\r\n"), 1u) << plugin.History();
  ASSERT_EQ(plugin.install.host.Stop(), 0);
  EXPECT_TRUE(plugin.Played("SetAudioInput").empty());
}

TEST(StreamedSpeech, ATextOfOneSentenceMakesTheRequestsItAlwaysMade) {
  Speaking plugin(5, "{\"Tts\": {\"SilenceMicrophone\": false}}");
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  plugin.install.host.ClearRecords();
  plugin.Type(L"Hello world.");
  std::set<std::string> activity;
  ASSERT_TRUE(plugin.WaitNotingActivity(kPrefix + "Hello world.\r\n", activity))
      << plugin.History();

  // The call is chosen, the one file played, then polled until its end; the
  // microphone comes back.
  const std::vector<hostsim::HostRequest> requests = plugin.install.host.Requests();
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests[0].method + " " + requests[0].params, "GetCallAudioState {}");
  EXPECT_EQ(requests[1].method + " " + requests[1].params,
            "PlayAudioFile {\"file\":\"Parlix_1.wav\",\"uid\":5}");
  for (size_t i = 2; i + 1 < requests.size(); ++i) {
    EXPECT_EQ(requests[i].method + " " + requests[i].params, "GetCallAudioState {\"uid\":5}")
        << i;
  }
  EXPECT_EQ(requests.back().method + " " + requests.back().params,
            "SetAudioInput {\"configured\":true,\"uid\":5}");
  // The file: 150 ms of lead, the speech, 100 ms of tail.
  const hostsim::CallRecord call = *plugin.install.host.Call(5);
  ASSERT_EQ(call.played.size(), 1u);
  EXPECT_EQ(call.played[0].fileSamples, 2400 + 12 * kSamplesPerCharacter + 1600);
  EXPECT_EQ(call.played[0].end, hostsim::PlayEnd::kCompleted);
  EXPECT_EQ(Count(plugin.History(), "\r\n"), 1u);
  activity.erase("");
  activity.erase("Generating...");
  EXPECT_EQ(activity, std::set<std::string>{"Playing: Hello world."});
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// The call ends while one text plays into it, a second waits with its speech
// and a third is sent: the first ends marked, the second is dropped, the
// third plays on the local sound device when its speech comes. Either the
// host's "CLOSED" comes first, or the plug-in's poll finds the call gone
// while the event is still on its way.
TEST(StreamedSpeech, ATextSentAsTheCallEndsPlaysLocally) {
  struct Case {
    const char* name;
    bool eventFirst;
  };
  const Case cases[] = {{"the event comes first", true}, {"the poll finds it first", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Speaking plugin(5);
    ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
    // One long sentence: about six seconds in the call.
    plugin.Type(L"First and " + std::wstring(380, L'a'));
    ASSERT_TRUE(plugin.WaitForSpeechFile(1));
    plugin.Type(L"Second.");
    ASSERT_TRUE(HostSimulator::WaitUntil(
        [&] { return plugin.Activity().find("(+1 waiting)") != std::string::npos; },
        kLongWaitMs));
    HostSimulator::PumpMessages(1500);  // the second text's speech arrives meanwhile
    ASSERT_EQ(plugin.SpeechFiles().size(), 1u) << "the first text still plays";
    if (c.eventFirst) {
      // Queued before the third text is even sent, so it is handled before
      // that text's speech can arrive.
      plugin.install.host.CloseCall(5, CallEvent::kThisThread);
    } else {
      plugin.install.host.CloseCall(5, CallEvent::kNone);
      ASSERT_TRUE(plugin.WaitForHistory(" [call ended]\r\n")) << plugin.History();
    }
    plugin.Type(L"Third.");
    std::set<std::string> activity;
    ASSERT_TRUE(plugin.WaitNotingActivity(kPrefix + "Third.\r\n", activity))
        << plugin.History();
    if (!c.eventFirst) plugin.install.host.SendCallStateFromOtherThread(5, "CLOSED");
    HostSimulator::PumpMessages(500);
    const std::string history = plugin.History();
    EXPECT_EQ(Count(history, "First and aaa"), 1u) << history;
    EXPECT_EQ(Count(history, "aaa [call ended]\r\n"), 1u) << history;
    EXPECT_EQ(Count(history, "Second."), 0u) << history;
    EXPECT_EQ(Count(history, "\r\n"), 2u) << history;
    EXPECT_EQ(Count(history, "! "), 0u) << history;
    EXPECT_EQ(activity.count("Playing locally (no call): Third."), 1u);
    EXPECT_EQ(plugin.SpeechFiles().size(), 1u) << "nothing more went into the call";
    ASSERT_EQ(plugin.install.host.Stop(), 0);
  }
}

}  // namespace
