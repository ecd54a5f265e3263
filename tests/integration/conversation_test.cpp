// The caller never waits in silence, through the built DLL and the simulated
// softphone: the greeting of a new call, the typing cue, the hold phrase,
// speaking each finished sentence, and how long the call's recording stays
// silent while the user types, with the cue and without it.
#include "DialogDriver.h"
#include "DialogTemplate.h"
#include "SpeakingFixture.h"
#include "StartedPlugin.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace speaking;
using hostsim::CallRecord;
using hostsim::PlayedFile;

constexpr char kCueFile[] = "Parlix_typing.wav";
constexpr char kGreeting[] =
    "Hello, I am typing my answers and a computer voice reads them out. Please give me a moment.";

std::string Conversation(const std::string& members) {
  return "{\"Conversation\": {" + members + "}}";
}

// Types one character after another, `intervalMs` apart, as a person would;
// returns the tick of the last key.
DWORD TypeSlowly(Speaking& plugin, const std::wstring& text, DWORD intervalMs) {
  DWORD last = 0;
  for (wchar_t character : text) {
    hostsim::TypeText(plugin.Control(IDC_INPUT_BOX), std::wstring(1, character));
    last = GetTickCount();
    HostSimulator::PumpMessages(intervalMs);
  }
  return last;
}

std::vector<PlayedFile> FilesNamed(const CallRecord& call, const std::string& name) {
  std::vector<PlayedFile> files;
  for (const PlayedFile& file : call.played) {
    if (file.name == name) files.push_back(file);
  }
  return files;
}

bool IsSpeech(const PlayedFile& file) {
  return file.name == "Parlix_0.wav" || file.name == "Parlix_1.wav";
}

DWORD EndTick(const PlayedFile& file) { return file.startTick + file.playedMs; }

bool WaitForPlayed(Speaking& plugin, uint32_t uid, const std::string& name) {
  return HostSimulator::WaitUntil(
      [&] {
        const std::optional<CallRecord> call = plugin.install.host.Call(uid);
        return call && !FilesNamed(*call, name).empty();
      },
      kLongWaitMs);
}

// ---- Greeting -------------------------------------------------------------------------

TEST(Greeting, OncePerNewCallIntoThatCallNeverForTheCallUpAtStart) {
  Speaking plugin(7, Conversation("\"GreetOnCall\": true, \"Greeting\": \"Hello there\""));
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  plugin.install.host.EstablishCall(8);  // the host's current call stays 7, the lowest
  ASSERT_TRUE(plugin.WaitForHistory(kPrefix + "Hello there\r\n")) << plugin.History();
  // Repeated reports, also of the call that was up at start, greet nobody.
  plugin.install.host.SendCallStateFromOtherThread(8, "ESTABLISHED");
  plugin.install.host.SendCallStateFromOtherThread(7, "ESTABLISHED");
  HostSimulator::PumpMessages(3000);
  EXPECT_EQ(Count(plugin.History(), "Hello there"), 1u) << plugin.History();
  EXPECT_EQ(plugin.SpeechFiles(),
            std::vector<std::string>{"{\"file\":\"Parlix_1.wav\",\"uid\":8}"});
  const CallRecord upAtStart = *plugin.install.host.Call(7);
  for (const PlayedFile& file : upAtStart.played) {
    EXPECT_FALSE(IsSpeech(file)) << file.name << " played into the call up at start";
  }

  // A call that comes up later is greeted too, once; Repeat says it again.
  plugin.install.host.CloseCall(8);
  plugin.install.host.EstablishCall(9);
  ASSERT_TRUE(plugin.WaitForHistory("Hello there\r\n", 2)) << plugin.History();
  ASSERT_TRUE(plugin.WaitForSpeechFile(2));
  EXPECT_EQ(plugin.SpeechFiles()[1], "{\"file\":\"Parlix_0.wav\",\"uid\":9}");
  hostsim::SendCommand(plugin.window, IDC_REPEAT_BUTTON);
  ASSERT_TRUE(plugin.WaitForHistory("Hello there\r\n", 3)) << plugin.History();
  EXPECT_EQ(plugin.SpeechFiles().back(), "{\"file\":\"Parlix_1.wav\",\"uid\":9}");
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

TEST(Greeting, NeverWithoutALoadedVoiceNorWhenSwitchedOff) {
  {
    SCOPED_TRACE("no voice");
    testing_support::Started plugin(Conversation("\"GreetOnCall\": true"));
    plugin.Start();
    ASSERT_NE(plugin.window, nullptr);
    plugin.install.host.EstablishCall(5);
    HostSimulator::PumpMessages(2000);
    EXPECT_EQ(plugin.History(), "");
    for (const std::string& p : plugin.Sent("PlayAudioFile")) {
      EXPECT_NE(p.find("silence"), std::string::npos) << p;
    }
    ASSERT_EQ(plugin.install.host.Stop(), 0);
  }
  {
    SCOPED_TRACE("switched off (the default)");
    Speaking plugin(0);
    ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
    plugin.install.host.EstablishCall(5);
    HostSimulator::PumpMessages(3000);
    EXPECT_EQ(plugin.History(), "");
    EXPECT_TRUE(plugin.SpeechFiles().empty());
    ASSERT_EQ(plugin.install.host.Stop(), 0);
  }
}

// A call that comes up while the voice is still loading is greeted once the
// voice is there.
TEST(Greeting, ACallThatComesUpWhileTheVoiceLoadsIsGreetedWhenItHasLoaded) {
  Speaking plugin(0, Conversation("\"GreetOnCall\": true"));
  ASSERT_EQ(plugin.install.host.Start(), 0);
  plugin.install.host.EstablishCall(5, CallEvent::kThisThread);
  ASSERT_TRUE(plugin.install.host.WaitForLog(" loaded in ", kLongWaitMs));
  plugin.window = hostsim::FindProcessWindow(ui::kMainWindowClass);
  ASSERT_TRUE(plugin.WaitForHistory(kPrefix + kGreeting)) << plugin.History();
  HostSimulator::PumpMessages(1000);
  EXPECT_EQ(Count(plugin.History(), kGreeting), 1u);
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// "Speak greeting" from the "..." menu, chosen with the keyboard, whether or
// not calls are greeted.
TEST(Greeting, SpeakGreetingFromTheMenu) {
  Speaking plugin(5);
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  hostsim::DialogScript script({hostsim::MenuStep([](HWND menu) {
    EXPECT_TRUE(hostsim::ChooseMenuItem(menu, IDM_SPEAK_GREETING));
  })});
  hostsim::SendCommand(plugin.window, IDC_MENU_BUTTON);
  ASSERT_TRUE(script.Finished()) << script.Problems();
  ASSERT_TRUE(plugin.WaitForHistory(kPrefix + kGreeting + "\r\n")) << plugin.History();
  // Spoken sentence by sentence.
  EXPECT_EQ(plugin.SpeechFiles(),
            (std::vector<std::string>{"{\"file\":\"Parlix_1.wav\",\"uid\":5}",
                                      "{\"file\":\"Parlix_0.wav\",\"uid\":5}"}));
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// ---- Typing cue -------------------------------------------------------------------------

TEST(TypingCue, FillsTheCallWhileTypingAndIsGoneWithinTwoSecondsAfter) {
  Speaking plugin(0, std::string());  // no settings file: the sound is on by default
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  plugin.install.host.EstablishCall(5);
  ASSERT_TRUE(WaitForPlayed(plugin, 5, "Parlix_silence.wav"));
  const DWORD firstKey = GetTickCount();
  const DWORD lastKey = TypeSlowly(plugin, L"hello wor", 350);  // about 3 s
  HostSimulator::PumpMessages(3500);

  const CallRecord call = *plugin.install.host.Call(5);
  const std::vector<PlayedFile> cues = FilesNamed(call, kCueFile);
  ASSERT_GE(cues.size(), 3u) << "about 4.5 s of cue, 1.2 s each";
  EXPECT_GE(cues.front().startTick - firstKey, 0u);
  EXPECT_LT(cues.front().startTick - firstKey, 500u) << "the first key starts the cue";
  const PlayedFile& last = cues.back();
  EXPECT_NE(last.end, hostsim::PlayEnd::kPlaying);
  EXPECT_LE(EndTick(last), lastKey + 2000) << "silence again within 2 s of the last key";
  EXPECT_TRUE(last.audible);
  EXPECT_EQ(call.input, hostsim::AudioInput::kSilence);
  // The cue plays back to back while the typing goes on.
  EXPECT_LT(hostsim::LongestSilenceMs(call.recording, call.RecordingIndexAt(firstKey),
                                      call.RecordingIndexAt(lastKey)),
            600u);
  for (const std::string& p : plugin.Played("PlayAudioFile")) {
    if (p.find(kCueFile) != std::string::npos) {
      EXPECT_EQ(p, "{\"file\":\"Parlix_typing.wav\",\"uid\":5}");
    }
  }
  EXPECT_EQ(plugin.History(), "") << "nothing of the cue in the history";
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// Escape (Stop) silences the call at once, the typing sound too, until the
// next key.
TEST(TypingCue, StopCutsTheCueOffUntilTheNextKey) {
  Speaking plugin(5, Conversation("\"TypingCue\": true"));
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  TypeSlowly(plugin, L"abc", 200);
  ASSERT_TRUE(WaitForPlayed(plugin, 5, kCueFile));
  hostsim::PressKey(plugin.Control(IDC_INPUT_BOX), VK_ESCAPE, hostsim::kNoModifiers, 27);
  EXPECT_EQ(plugin.Played("PlayAudioFile").back(), "{\"file\":\"Parlix_silence.wav\",\"uid\":5}");
  const size_t requests = plugin.Played("PlayAudioFile").size();
  HostSimulator::PumpMessages(2000);
  EXPECT_EQ(plugin.Played("PlayAudioFile").size(), requests);
  const CallRecord call = *plugin.install.host.Call(5);
  ASSERT_GE(call.played.size(), 2u);
  EXPECT_EQ(call.played[call.played.size() - 2].name, kCueFile);
  EXPECT_EQ(call.played[call.played.size() - 2].end, hostsim::PlayEnd::kCut);
  TypeSlowly(plugin, L"d", 300);
  EXPECT_EQ(plugin.Played("PlayAudioFile").back(), "{\"file\":\"Parlix_typing.wav\",\"uid\":5}");
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

TEST(TypingCue, NotWhenSwitchedOffNorWithTheMicrophoneOpenNorWithoutACall) {
  const struct {
    const char* name;
    std::string settings;
    uint32_t call;
  } cases[] = {
      {"TypingCue off", Conversation("\"TypingCue\": false"), 5},
      {"microphone not silenced", "{\"Tts\": {\"SilenceMicrophone\": false}}", 5},
      {"no call", Conversation("\"TypingCue\": true"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Speaking plugin(c.call, c.settings);
    ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
    TypeSlowly(plugin, L"typing", 250);
    HostSimulator::PumpMessages(1000);
    for (const std::string& p : plugin.Played("PlayAudioFile")) {
      EXPECT_EQ(p.find(kCueFile), std::string::npos) << p;
    }
    if (c.call != 0) {
      const CallRecord call = *plugin.install.host.Call(c.call);
      EXPECT_TRUE(FilesNamed(call, kCueFile).empty());
    }
    ASSERT_EQ(plugin.install.host.Stop(), 0);
  }
}

// A host that cannot play the cue is asked again at the next key, not at
// every tick of the cue's timer.
TEST(TypingCue, AHostThatRefusesItIsAskedAgainOnlyAtTheNextKey) {
  Speaking plugin(5, Conversation("\"TypingCue\": true"));
  plugin.install.host.SetPlaybackAvailable(false);
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  TypeSlowly(plugin, L"abcd", 600);  // six ticks of the timer between two keys
  HostSimulator::PumpMessages(1000);
  size_t asked = 0;
  for (const std::string& p : plugin.Played("PlayAudioFile")) {
    if (p.find(kCueFile) != std::string::npos) ++asked;
  }
  EXPECT_GE(asked, 1u);
  EXPECT_LE(asked, 8u) << "a key's press and its character count, the timer's ticks do not";
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// What a call's records show of a cue that started while speech played. The
// host plays one file at a time into a call, so such a cue cuts the speech:
// the file the host started after a speech file that did not play to its
// end. (The ticks cannot tell: a cue cut by speech at once has often started
// at the same tick, and a cue that cuts speech starts when the speech ends.)
std::vector<std::string> CuesDuringSpeech(const CallRecord& call) {
  std::vector<std::string> problems;
  for (size_t i = 0; i + 1 < call.played.size(); ++i) {
    const PlayedFile& file = call.played[i];
    if (IsSpeech(file) && file.end == hostsim::PlayEnd::kCut &&
        call.played[i + 1].name == kCueFile) {
      problems.push_back("a cue started while " + file.name + " played, at " +
                         std::to_string(file.playedMs) + " of its " +
                         std::to_string(file.durationMs) + " ms");
    }
  }
  return problems;
}

PlayedFile Played(const std::string& name, DWORD startTick, uint32_t durationMs,
                  uint32_t playedMs, hostsim::PlayEnd end) {
  PlayedFile file;
  file.name = name;
  file.startTick = startTick;
  file.durationMs = durationMs;
  file.playedMs = playedMs;
  file.end = end;
  return file;
}

// The check on hand-made records, in the order the host started the files.
// Wine's tick moves in steps of about 16 ms, longer on a busy machine, so a
// cue and the speech that replaces it at once often start at the same tick.
TEST(TypingCue, TheCheckOfCuesDuringSpeechReadsTheHostsOrder) {
  using hostsim::PlayEnd;
  const struct {
    const char* name;
    std::vector<PlayedFile> played;
    size_t problems;
  } cases[] = {
      {"speech cuts a cue at the tick it started",
       {Played(kCueFile, 1000, 1200, 0, PlayEnd::kCut),
        Played("Parlix_1.wav", 1000, 900, 900, PlayEnd::kCompleted),
        Played(kCueFile, 1900, 1200, 1200, PlayEnd::kCompleted)},
       0},
      {"speech cuts a cue that played a while",
       {Played(kCueFile, 1000, 1200, 400, PlayEnd::kCut),
        Played("Parlix_0.wav", 1400, 900, 900, PlayEnd::kCompleted)},
       0},
      {"a cue cuts the speech",
       {Played("Parlix_1.wav", 1000, 900, 300, PlayEnd::kCut),
        Played(kCueFile, 1300, 1200, 1200, PlayEnd::kCompleted)},
       1},
      {"a cue cuts the speech at the tick it started",
       {Played("Parlix_0.wav", 1000, 900, 0, PlayEnd::kCut),
        Played(kCueFile, 1000, 1200, 1200, PlayEnd::kCompleted)},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallRecord call;
    call.played = c.played;
    EXPECT_EQ(CuesDuringSpeech(call).size(), c.problems);
  }
}

// Speech replaces the cue the moment it is ready (the cue is cut, not waited
// for), and no cue starts while speech plays, however much is typed.
TEST(TypingCue, SpeechTakesOverAtOnceAndTheCueWaitsForTheSpeechToEnd) {
  Speaking plugin(5, Conversation("\"TypingCue\": true"));
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  // Each text is spoken for longer than the cue plays at one go (1.2 s), so
  // that a cue due again while the speech plays would show.
  const std::wstring rest = L" of the texts goes on with words enough that its speech lasts for "
                            L"longer than one round of the sound of keys";
  const std::vector<std::wstring> texts = {L"first", L"second", L"third"};
  for (const std::wstring& text : texts) {
    TypeSlowly(plugin, text, 250);
    hostsim::TypeText(plugin.Control(IDC_INPUT_BOX), rest);
    hostsim::PressEnter(plugin.Control(IDC_INPUT_BOX));
    TypeSlowly(plugin, L"more words", 250);  // typing goes on while the text is spoken
    hostsim::SetItemText(plugin.window, IDC_INPUT_BOX, L"");
  }
  ASSERT_TRUE(plugin.WaitForHistory(kPrefix + "third")) << plugin.History();
  HostSimulator::PumpMessages(2500);

  const CallRecord call = *plugin.install.host.Call(5);
  size_t speechFiles = 0;
  size_t cutCues = 0;
  for (size_t i = 0; i < call.played.size(); ++i) {
    const PlayedFile& file = call.played[i];
    if (!IsSpeech(file)) continue;
    ++speechFiles;
    if (i > 0 && call.played[i - 1].name == kCueFile &&
        call.played[i - 1].end == hostsim::PlayEnd::kCut) {
      ++cutCues;
    }
  }
  for (const std::string& problem : CuesDuringSpeech(call)) ADD_FAILURE() << problem;
  EXPECT_EQ(speechFiles, 3u);
  EXPECT_GE(cutCues, 1u) << "speech never cut a playing cue: it waited for it";
  EXPECT_GE(FilesNamed(call, kCueFile).size(), 6u);
  const std::string history = plugin.History();
  EXPECT_EQ(Count(history, "\r\n"), 3u) << history;
  EXPECT_EQ(history.find("typing"), std::string::npos) << history;
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// ---- Hold phrase --------------------------------------------------------------------------

TEST(HoldPhrase, SpokenOnceAfterTypingThatLongAndAgainOnlyAfterAText) {
  Speaking plugin(5,
                  Conversation("\"HoldPhraseSeconds\": 5, \"HoldPhrase\": \"Please hold on\""));
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  const std::string hold = kPrefix + "Please hold on\r\n";
  TypeSlowly(plugin, L"abcdefghijklmn", 500);  // 7 s
  ASSERT_TRUE(plugin.WaitForHistory(hold)) << plugin.History();
  TypeSlowly(plugin, L"opqrstuvwxyzab", 500);  // 7 s more: not again
  EXPECT_EQ(Count(plugin.History(), hold), 1u) << plugin.History();

  hostsim::PressEnter(plugin.Control(IDC_INPUT_BOX));  // a text is sent
  ASSERT_TRUE(plugin.WaitForHistory("mnopqrstuvwxyzab\r\n")) << plugin.History();
  TypeSlowly(plugin, L"abcdefghijklmn", 500);
  ASSERT_TRUE(plugin.WaitForHistory(hold, 2)) << plugin.History();
  TypeSlowly(plugin, L"abcd", 500);
  EXPECT_EQ(Count(plugin.History(), hold), 2u) << plugin.History();
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

TEST(HoldPhrase, NeverWhileSwitchedOff) {
  Speaking plugin(5, Conversation("\"HoldPhrase\": \"Please hold on\""));
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  TypeSlowly(plugin, L"abcdefghijklmn", 500);
  HostSimulator::PumpMessages(1000);
  EXPECT_EQ(plugin.History(), "");
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// ---- Speak each sentence -------------------------------------------------------------------

TEST(SpeakEachSentence, EachFinishedSentenceLeavesTheBoxAndIsSpokenInTurn) {
  Speaking plugin(5, Conversation("\"SpeakEachSentence\": true"));
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  HWND box = plugin.Control(IDC_INPUT_BOX);
  hostsim::TypeText(box, L"One. Two? Three");
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_INPUT_BOX), L"Three");
  hostsim::TypeText(box, L"!");
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_INPUT_BOX), L"Three!") << "not finished yet";
  hostsim::PressKey(box, VK_RETURN, hostsim::kShift, L'\r');  // a line break ends it
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_INPUT_BOX), L"");
  hostsim::TypeText(box, L"Pi is 3.14 and the rest");
  plugin.Type(L"");  // Enter sends the rest as always
  ASSERT_TRUE(plugin.WaitForHistory("Pi is 3.14 and the rest\r\n")) << plugin.History();
  const std::string history = plugin.History();
  const size_t one = history.find(kPrefix + "One.\r\n");
  const size_t two = history.find(kPrefix + "Two?\r\n");
  const size_t three = history.find(kPrefix + "Three!\r\n");
  const size_t rest = history.find(kPrefix + "Pi is 3.14 and the rest\r\n");
  ASSERT_NE(one, std::string::npos) << history;
  ASSERT_NE(two, std::string::npos) << history;
  ASSERT_NE(three, std::string::npos) << history;
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
  EXPECT_LT(three, rest);
  EXPECT_EQ(Count(history, "\r\n"), 4u) << history;
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

TEST(SpeakEachSentence, SwitchedOffTheSentencesStayUntilEnter) {
  Speaking plugin(5);
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  hostsim::TypeText(plugin.Control(IDC_INPUT_BOX), L"One. Two? ");
  HostSimulator::PumpMessages(1000);
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_INPUT_BOX), L"One. Two? ");
  EXPECT_TRUE(plugin.SpeechFiles().empty());
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// ---- The embedded window ----------------------------------------------------------------------

// Inside a host button the same works: the typing sound while typing, each
// finished sentence spoken, and "Speak greeting" from the menu that Alt+M
// opens, chosen with the keyboard.
TEST(EmbeddedWindow, TheCueTheSentencesAndTheGreetingWorkThereToo) {
  Speaking plugin(5, "{\"Window\": {\"EmbedButtonId\": 2}, \"Conversation\": {\"TypingCue\": "
                     "true, \"SpeakEachSentence\": true, \"Greeting\": \"Hi from the button\"}}");
  HWND button = plugin.install.host.CreateButton(2, 420, 330);
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  ASSERT_EQ(GetParent(plugin.window), button);
  TypeSlowly(plugin, L"Yes. ", 200);
  ASSERT_TRUE(plugin.WaitForHistory(kPrefix + "Yes.\r\n")) << plugin.History();
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_INPUT_BOX), L"");
  const CallRecord call = *plugin.install.host.Call(5);
  EXPECT_FALSE(FilesNamed(call, kCueFile).empty());

  SetFocus(plugin.Control(IDC_INPUT_BOX));
  hostsim::DialogScript script({hostsim::MenuStep([](HWND menu) {
    EXPECT_TRUE(hostsim::ChooseMenuItem(menu, IDM_SPEAK_GREETING));
  })});
  ASSERT_TRUE(hostsim::PressKeyThroughQueue('M', hostsim::kAlt));
  HostSimulator::WaitUntil([&] { return script.Finished(); }, kLongWaitMs);
  ASSERT_TRUE(script.Finished()) << script.Problems();
  ASSERT_TRUE(plugin.WaitForHistory(kPrefix + "Hi from the button\r\n")) << plugin.History();
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// ---- The conversation dialog ---------------------------------------------------------------

constexpr wchar_t kDialogTitle[] = L"Conversation";

struct DialogFields {
  bool greet = false;
  std::wstring greeting;
  bool cue = false;
  std::wstring holdSeconds;
  std::wstring holdPhrase;
  bool eachSentence = false;
  bool predictionRow = false;
};

DialogFields ReadFields(HWND dialog) {
  auto checked = [dialog](int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; };
  DialogFields fields;
  fields.greet = checked(IDC_CONV_GREET_ON_CALL);
  fields.greeting = hostsim::ControlText(dialog, IDC_CONV_GREETING);
  fields.cue = checked(IDC_CONV_TYPING_CUE);
  fields.holdSeconds = hostsim::ControlText(dialog, IDC_CONV_HOLD_SECONDS);
  fields.holdPhrase = hostsim::ControlText(dialog, IDC_CONV_HOLD_PHRASE);
  fields.eachSentence = checked(IDC_CONV_SPEAK_EACH_SENTENCE);
  fields.predictionRow = checked(IDC_CONV_PREDICTION_ROW);
  return fields;
}

std::string SavedSettings(const testing_support::Started& plugin) {
  std::string text;
  testing_support::ReadFileBytes(plugin.install.profileDir + L"\\Parlix.cfg", text);
  return text;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Opened from the "..." menu with the keyboard; OK takes the fields, refuses
// a hold time outside 0 and 5 to 120 with the dialog left open, saves the
// settings file and applies at once (the hold phrase and the sentences).
TEST(ConversationDialog, ShowsTheSettingsAndOkSavesThem) {
  testing_support::Started plugin(Conversation("\"GreetOnCall\": false"));
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  DialogFields shown;
  std::wstring warning;
  DialogFields afterWarning;
  {  // the script ends with its block, before the next dialog opens
    hostsim::DialogScript script({
        hostsim::MenuStep(
            [](HWND menu) { EXPECT_TRUE(hostsim::ChooseMenuItem(menu, IDM_CONVERSATION)); }),
        {kDialogTitle,
         [&](HWND dialog) {
           shown = ReadFields(dialog);
           hostsim::SetChecked(dialog, IDC_CONV_GREET_ON_CALL, true);
           hostsim::SetItemText(dialog, IDC_CONV_GREETING, L"  Hi, I type.\r\nOne moment.  ");
           hostsim::SetChecked(dialog, IDC_CONV_TYPING_CUE, false);
           hostsim::SetItemText(dialog, IDC_CONV_HOLD_SECONDS, L"4");
           hostsim::SetItemText(dialog, IDC_CONV_HOLD_PHRASE, L"Still typing \u00e9");
           hostsim::SetChecked(dialog, IDC_CONV_SPEAK_EACH_SENTENCE, true);
           hostsim::SetChecked(dialog, IDC_CONV_PREDICTION_ROW, false);
           hostsim::PostClick(dialog, IDOK);
         }},
        {L"Parlix",
         [&](HWND box) {
           warning = hostsim::MessageBoxText(box);
           hostsim::PostClick(box, IDOK);
         }},
        {kDialogTitle,
         [&](HWND dialog) {
           afterWarning = ReadFields(dialog);
           hostsim::SetItemText(dialog, IDC_CONV_HOLD_SECONDS, L"120");
           hostsim::PostClick(dialog, IDOK);
         },
         hostsim::kDialogClass,
         [](HWND dialog) { return GetDlgItem(dialog, IDC_CONV_HOLD_SECONDS) != nullptr; }},
    });
    hostsim::SendCommand(plugin.window, IDC_MENU_BUTTON);
    // The chosen command is posted: the dialog opens when the loop takes it.
    HostSimulator::WaitUntil([&] { return script.Finished(); }, kLongWaitMs);
    ASSERT_TRUE(script.Finished()) << script.Problems();
  }

  EXPECT_FALSE(shown.greet);
  EXPECT_EQ(shown.greeting, L"Hello, I am typing my answers and a computer voice reads them out. "
                            L"Please give me a moment.");
  EXPECT_TRUE(shown.cue);
  EXPECT_EQ(shown.holdSeconds, L"0");
  EXPECT_EQ(shown.holdPhrase, L"One moment, please. I am still typing.");
  EXPECT_FALSE(shown.eachSentence);
  EXPECT_TRUE(shown.predictionRow) << "the row of predicted words is on by default";
  EXPECT_NE(warning.find(L"5...120"), std::wstring::npos) << hostsim::ToUtf8(warning);
  EXPECT_EQ(afterWarning.holdSeconds, L"4") << "the dialog stayed open as it was";

  const std::string saved = SavedSettings(plugin);
  EXPECT_TRUE(Contains(saved, "\"GreetOnCall\" : true")) << saved;
  EXPECT_TRUE(Contains(saved, "\"Greeting\" : \"Hi, I type.\\nOne moment.\"")) << saved;
  EXPECT_TRUE(Contains(saved, "\"TypingCue\" : false")) << saved;
  EXPECT_TRUE(Contains(saved, "\"HoldPhraseSeconds\" : 120")) << saved;
  EXPECT_TRUE(Contains(saved, "\"HoldPhrase\" : \"Still typing \\u00e9\"")) << saved;
  EXPECT_TRUE(Contains(saved, "\"SpeakEachSentence\" : true")) << saved;
  EXPECT_TRUE(Contains(saved, "\"PredictionRow\" : false")) << saved;
  // The row went at once, and the input box moved down into its place.
  EXPECT_FALSE(IsWindowVisible(plugin.Control(IDC_PREDICTION_FIRST)));

  // Applied at once: a finished sentence leaves the box.
  hostsim::TypeText(plugin.Control(IDC_INPUT_BOX), L"Done. next");
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_INPUT_BOX), L"next");

  // The dialog shows what was saved; Cancel changes nothing.
  DialogFields again;
  hostsim::DialogScript cancel({{kDialogTitle, [&](HWND dialog) {
                                   again = ReadFields(dialog);
                                   hostsim::SetChecked(dialog, IDC_CONV_GREET_ON_CALL, false);
                                   hostsim::PostClick(dialog, IDCANCEL);
                                 }}});
  hostsim::SendCommand(plugin.window, IDM_CONVERSATION);
  ASSERT_TRUE(cancel.Finished()) << cancel.Problems();
  EXPECT_TRUE(again.greet);
  EXPECT_FALSE(again.predictionRow);
  EXPECT_EQ(again.greeting, L"Hi, I type.\r\nOne moment.");
  EXPECT_EQ(again.holdSeconds, L"120");
  EXPECT_EQ(SavedSettings(plugin), saved);
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// Alt and a label's letter reach the field after it; a check box's letter
// reaches (and clicks) the check box.
TEST(ConversationDialog, EveryLetterReachesItsField) {
  testing_support::Started plugin;
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  const struct {
    wchar_t letter;
    int field;
  } mnemonics[] = {
      {L'g', IDC_CONV_GREET_ON_CALL}, {L't', IDC_CONV_GREETING},
      {L'y', IDC_CONV_TYPING_CUE},    {L'h', IDC_CONV_HOLD_SECONDS},
      {L'p', IDC_CONV_HOLD_PHRASE},   {L's', IDC_CONV_SPEAK_EACH_SENTENCE},
      {L'w', IDC_CONV_PREDICTION_ROW},
  };
  std::vector<int> reached;
  hostsim::DialogScript script({{kDialogTitle, [&](HWND dialog) {
                                   for (const auto& m : mnemonics) {
                                     SetFocus(GetDlgItem(dialog, IDOK));
                                     hostsim::PressMnemonic(dialog, m.letter);
                                     reached.push_back(GetDlgCtrlID(GetFocus()));
                                   }
                                   hostsim::PostClick(dialog, IDCANCEL);
                                 }}});
  hostsim::SendCommand(plugin.window, IDM_CONVERSATION);
  ASSERT_TRUE(script.Finished()) << script.Problems();
  ASSERT_EQ(reached.size(), sizeof(mnemonics) / sizeof(mnemonics[0]));
  for (size_t i = 0; i < reached.size(); ++i) {
    EXPECT_EQ(reached[i], mnemonics[i].field) << "Alt+" << static_cast<char>(mnemonics[i].letter);
  }
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// The name a screen reader reads for a control (its client object, as
// oleacc builds it).
std::wstring AccessibleName(HWND control) {
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&object))) ||
      object == nullptr) {
    return L"(no object)";
  }
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  const HRESULT result = object->get_accName(self, &name);
  std::wstring value = result == S_OK && name != nullptr ? std::wstring(name) : L"(none)";
  SysFreeString(name);
  object->Release();
  return value;
}

// A screen reader names each field by its label, each check box by its text
// (the test thread is a COM apartment, as a screen reader's is).
TEST(ConversationDialog, EveryFieldIsNamedByItsLabel) {
  struct Apartment {
    Apartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~Apartment() { CoUninitialize(); }
  } apartment;
  testing_support::Started plugin;
  plugin.Start();
  ASSERT_NE(plugin.window, nullptr);
  const struct {
    int id;
    const wchar_t* name;
  } expected[] = {
      {IDC_CONV_GREET_ON_CALL, L"Greet the caller when a call is established"},
      {IDC_CONV_GREETING, L"Greeting:"},
      {IDC_CONV_TYPING_CUE,
       L"Play a soft typing sound to the caller while I type (with silence instead of microphone)"},
      {IDC_CONV_HOLD_SECONDS,
       L"Hold phrase after typing for this many seconds (0: off, 5 to 120):"},
      {IDC_CONV_HOLD_PHRASE, L"Hold phrase:"},
      {IDC_CONV_SPEAK_EACH_SENTENCE,
       L"Speak each sentence as soon as it is finished (\". \", \"? \", \"! \")"},
      {IDC_CONV_PREDICTION_ROW,
       L"Show a row of predicted words above the text field (Alt+1 to Alt+5)"},
  };
  std::vector<std::wstring> names;
  hostsim::DialogScript script({{kDialogTitle, [&](HWND dialog) {
                                   for (const auto& e : expected) {
                                     names.push_back(AccessibleName(GetDlgItem(dialog, e.id)));
                                   }
                                   hostsim::PostClick(dialog, IDCANCEL);
                                 }}});
  hostsim::SendCommand(plugin.window, IDM_CONVERSATION);
  ASSERT_TRUE(script.Finished()) << script.Problems();
  ASSERT_EQ(names.size(), sizeof(expected) / sizeof(expected[0]));
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i], expected[i].name) << expected[i].id;
  }
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

// The template in the built DLL, in tab order: each field follows its label,
// which names it for a screen reader. The ids are written out to pin them.
TEST(ConversationDialog, TemplateHoldsTheListedControlsInTabOrder) {
  testing_support::DialogTemplate dialog;
  ASSERT_TRUE(testing_support::ReadDialogTemplate(testing_support::BinDir() + L"\\Parlix.dll",
                                                  500, dialog));
  EXPECT_EQ(dialog.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                                             DS_SETFONT | DS_CENTER));
  EXPECT_EQ(dialog.caption, L"Conversation");
  using testing_support::Listed;
  const DWORD label = SS_LEFT | WS_GROUP;
  const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
  const DWORD text = WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL;
  testing_support::ExpectControls(
      dialog,
      {
          Listed(L"Button", 5001, L"&Greet the caller when a call is established", check, 7, 7,
                 266, 10),
          Listed(L"Static", -1, L"Gree&ting:", label, 7, 21, 266, 9),
          Listed(L"Edit", 5002, L"", text, 7, 31, 266, 26),
          Listed(L"Button", 5003,
                 L"Play a soft t&yping sound to the caller while I type (with silence instead of "
                 L"microphone)",
                 check | BS_MULTILINE, 7, 63, 266, 18),
          Listed(L"Static", -1,
                 L"&Hold phrase after typing for this many seconds (0: off, 5 to 120):", label, 7,
                 89, 226, 9),
          Listed(L"Edit", 5004, L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, 238,
                 87, 35, 12),
          Listed(L"Static", -1, L"Hold &phrase:", label, 7, 104, 266, 9),
          Listed(L"Edit", 5005, L"", text, 7, 114, 266, 26),
          Listed(L"Button", 5006,
                 L"Speak each &sentence as soon as it is finished (\". \", \"? \", \"! \")", check,
                 7, 146, 266, 10),
          Listed(L"Button", 5007,
                 L"Show a row of predicted &words above the text field (Alt+1 to Alt+5)", check,
                 7, 161, 266, 10),
          Listed(L"Button", 1, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 167, 180, 50, 14),
          Listed(L"Button", 2, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 223, 180, 50, 14),
      });
  testing_support::ExpectDistinctMnemonics(dialog);
}

// ---- What the call hears while the user types ----------------------------------------------

// A person who types 60 characters in 60 s and then presses Enter: the
// longest silence in the call's recording from the first key until the
// speech, with the cue and without it.
uint32_t LongestSilenceWhileTyping(bool cue) {
  Speaking plugin(0, Conversation(cue ? "\"TypingCue\": true" : "\"TypingCue\": false"));
  EXPECT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  plugin.install.host.EstablishCall(5);
  EXPECT_TRUE(WaitForPlayed(plugin, 5, "Parlix_silence.wav"));
  const DWORD firstKey = GetTickCount();
  const std::wstring text = L"I will be there at five, please wait for me at the station ok";
  TypeSlowly(plugin, text.substr(0, 60), 1000);
  hostsim::PressEnter(plugin.Control(IDC_INPUT_BOX));
  EXPECT_TRUE(plugin.WaitForHistory(kPrefix + "I will be there")) << plugin.History();
  const CallRecord call = *plugin.install.host.Call(5);
  const std::vector<PlayedFile> speech = FilesNamed(call, "Parlix_1.wav");
  EXPECT_EQ(speech.size(), 1u);
  EXPECT_EQ(plugin.install.host.Stop(), 0);
  if (speech.empty()) return 0;
  return hostsim::LongestSilenceMs(call.recording, call.RecordingIndexAt(firstKey),
                                   speech.front().recordingStart);
}

TEST(WhatTheCallHears, WithTheCueNoGapWhileTypingIsLongerThanThreeSeconds) {
  const uint32_t withCue = LongestSilenceWhileTyping(true);
  const uint32_t withoutCue = LongestSilenceWhileTyping(false);
  std::cout << "Longest silence while typing 60 characters in 60 s: with the cue " << withCue
            << " ms, without it " << withoutCue << " ms\n";
  ::testing::Test::RecordProperty("longest_silence_with_cue_ms", static_cast<int>(withCue));
  ::testing::Test::RecordProperty("longest_silence_without_cue_ms", static_cast<int>(withoutCue));
  EXPECT_LE(withCue, 3000u);
  EXPECT_GT(withCue, 0u) << "the clicks have quiet between them";
  EXPECT_GE(withoutCue, 55000u) << "without the cue the caller hears nothing at all";
}

}  // namespace
