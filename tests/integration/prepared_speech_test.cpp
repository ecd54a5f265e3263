// Speech prepared while the person types and for the quick texts, through
// the built plug-in with the stand-in sherpa-onnx library, whose journal
// shows every synthesis the plug-in asked for: prepared speech is used only
// for exactly what Enter or a click would speak, Stop and Escape work while a
// preparation runs, and a preparation never reaches the host.
#include "PluginFixture.h"
#include "SettingsDialogFixture.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::ConfigWithVoices;
using testing_support::VoiceJson;
namespace ui = hostsim::parlix_ui;

constexpr DWORD kWaitMs = 60000;  // guards against hangs only
constexpr uint32_t kCall = 5;

std::string JsonPath(const std::wstring& path) {
  std::string escaped;
  for (char c : hostsim::ToUtf8(path)) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return escaped;
}

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  size_t count = 0;
  for (const std::string& l : lines) count += l == line ? 1 : 0;
  return count;
}

class PreparedSpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::SilenceDebuggerOutput());
    Reset();
  }
  void TearDown() override { SetEnvironmentVariableW(L"PARLIX_STANDIN_JOURNAL", nullptr); }

  // A fresh installation with a journal of its own, for one case of a table.
  void Reset() {
    window = nullptr;
    owned_.reset();
    owned_ = std::make_unique<testing_support::PluginInstall>();
    install().host.SetProfileDirectory(install().profileDir);
    ASSERT_TRUE(testing_support::MakeDirectories(install().dataDir));
    journal_ = install().root / L"journal.txt";
    SetEnvironmentVariableW(L"PARLIX_STANDIN_JOURNAL", journal_.c_str());
  }
  testing_support::PluginInstall& install() { return *owned_; }
  const testing_support::PluginInstall& install() const { return *owned_; }

  // A stand-in model in the data directory.
  void WriteModel(const std::string& name, const std::string& behaviour) {
    ASSERT_TRUE(testing_support::WriteTextFile(
        install().dataDir + L"\\" + std::wstring(name.begin(), name.end()) + L".onnx",
        testing_support::StandinModel(behaviour)));
    ASSERT_TRUE(testing_support::WriteTextFile(install().dataDir + L"\\tokens.txt", "a 1\n"));
  }

  // Starts with the voices (JSON objects) and further "Tts" members, one
  // call established, and waits until the current voice has loaded.
  // The typing sound stays off: its files would join the speech in the call
  // that these tests count.
  void Start(const std::vector<std::string>& voices, const std::string& members = "") {
    const std::string config = ConfigWithVoices(
        voices, "\"LibraryDir\": \"" + JsonPath(testing_support::StandinLibraryDir(L"full")) +
                    "\"," + members);
    install().WriteSettings("{\"Conversation\": {\"TypingCue\": false}, " + config.substr(1));
    install().host.EstablishCall(kCall, hostsim::CallEvent::kNone);
    install().Attach();
    ASSERT_EQ(install().host.Start(), 0);
    window = hostsim::FindProcessWindow(ui::kMainWindowClass);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(install().host.WaitForLog(" loaded in ", kWaitMs));
  }

  HWND Control(int id) const { return GetDlgItem(window, id); }
  HWND Input() const { return Control(IDC_INPUT_BOX); }
  std::string History() const { return hostsim::ControlTextUtf8(window, IDC_HISTORY_LOG); }

  // The syntheses the library was asked for: "a.onnx sid=0 speed=1.00 text=...".
  std::vector<std::string> Generated() const {
    std::string content;
    testing_support::ReadFileBytes(journal_, content);
    const std::string directory = hostsim::ToUtf8(install().dataDir) + "\\";
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = content.find('\n'); end != std::string::npos;
         start = end + 1, end = content.find('\n', start)) {
      std::string line = content.substr(start, end - start);
      if (line.rfind("generate ", 0) != 0) continue;
      line.erase(0, 9);
      if (line.rfind(directory, 0) == 0) line.erase(0, directory.size());
      lines.push_back(line);
    }
    return lines;
  }
  // How many "release" lines the journal holds: the library hands over the
  // audio of a synthesis just before the result is posted.
  size_t Released() const {
    std::string content;
    testing_support::ReadFileBytes(journal_, content);
    size_t count = 0;
    for (size_t at = content.find("\nrelease\n"); at != std::string::npos;
         at = content.find("\nrelease\n", at + 1)) {
      ++count;
    }
    return count;
  }
  bool WaitForGenerated(const std::string& line, size_t times = 1) {
    return install().host.WaitUntil([&] { return Count(Generated(), line) >= times; }, kWaitMs);
  }
  // Every synthesis asked for so far is done and its result taken.
  bool WaitUntilAllMade() {
    const bool done = install().host.WaitUntil(
        [&] { return Released() >= Generated().size(); }, kWaitMs);
    hostsim::HostSimulator::PumpMessages(300);
    return done;
  }
  bool WaitForHistory(const std::string& part) {
    return install().host.WaitUntil([&] { return History().find(part) != std::string::npos; },
                                  kWaitMs);
  }
  std::vector<std::string> SpeechFiles() const {
    std::vector<std::string> files;
    for (const std::string& p : install().host.ParamsFor("PlayAudioFile")) {
      if (p.find("silence") == std::string::npos) files.push_back(p);
    }
    return files;
  }

  // What one text sent with Enter left behind, read once nothing more is
  // made (the box is empty then) and the plug-in has stopped.
  struct Sent {
    bool spoken = false;  // its history line came
    std::vector<std::string> generated;
    std::string history;
    size_t files = 0;
    bool stopped = false;
  };
  // Types `more`, presses Enter and waits for the history line ending in
  // `spoken`; then stops the plug-in.
  Sent SendWithEnter(const wchar_t* more, const std::string& spoken) {
    hostsim::TypeText(Input(), more);
    hostsim::PressEnter(Input());
    Sent sent;
    sent.spoken = WaitForHistory(spoken + "\r\n");
    hostsim::HostSimulator::PumpMessages(600);
    sent.generated = Generated();
    sent.history = History();
    sent.files = SpeechFiles().size();
    sent.stopped = install().host.Stop() == 0;
    return sent;
  }
  // The text was spoken as one text (one history line, `files` files), and
  // the library was asked for exactly `generated`.
  static void ExpectOneText(const Sent& sent, const std::vector<std::string>& generated,
                            size_t files) {
    EXPECT_TRUE(sent.spoken) << sent.history;
    EXPECT_EQ(sent.generated, generated);
    EXPECT_EQ(sent.files, files);
    EXPECT_EQ(std::count(sent.history.begin(), sent.history.end(), '\n'), 1) << sent.history;
  }

  HWND window = nullptr;

 private:
  std::unique_ptr<testing_support::PluginInstall> owned_;
  std::wstring journal_;
};

const std::string kA = VoiceJson("A", "a.onnx", "\"Tokens\": \"tokens.txt\"");
const std::string kB = VoiceJson("B", "b.onnx", "\"Tokens\": \"tokens.txt\"");
const std::string kFastA = VoiceJson("Fast", "a.onnx", "\"Tokens\": \"tokens.txt\", \"Speed\": 1.5");
const std::string kOtherSpeakerA =
    VoiceJson("Other", "a.onnx", "\"Tokens\": \"tokens.txt\", \"SpeakerId\": 1");
const std::string kNormal = "sample_rate=16000\nsamples_per_char=100\nnum_speakers=2\n";

// The text is typed, left alone until its preparation is made, then perhaps
// changed, then sent: the library is asked for exactly the speech that was
// not prepared.
TEST_F(PreparedSpeechTest, PreparedSpeechIsUsedOnlyForWhatEnterWouldSpeak) {
  const struct {
    const char* name;
    int voiceRow;      // chosen in the voice box before Enter; -1: none
    const wchar_t* more;  // typed just before Enter
    std::string spoken;   // the history line's end
    std::vector<std::string> generated;
  } cases[] = {
      {"unchanged", -1, L"", "(A) hello there", {"a.onnx sid=0 speed=1.00 text=hello there"}},
      {"one character more", -1, L"!", "(A) hello there!",
       {"a.onnx sid=0 speed=1.00 text=hello there", "a.onnx sid=0 speed=1.00 text=hello there!"}},
      {"another voice", 1, L"", "(B) hello there",
       {"a.onnx sid=0 speed=1.00 text=hello there", "b.onnx sid=0 speed=1.00 text=hello there"}},
      {"another speed", 2, L"", "(Fast) hello there",
       {"a.onnx sid=0 speed=1.00 text=hello there", "a.onnx sid=0 speed=1.50 text=hello there"}},
      {"another speaker", 3, L"", "(Other) hello there",
       {"a.onnx sid=0 speed=1.00 text=hello there", "a.onnx sid=1 speed=1.00 text=hello there"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    WriteModel("a", kNormal);
    WriteModel("b", kNormal);
    Start({kA, kB, kFastA, kOtherSpeakerA});
    hostsim::TypeText(Input(), L"hello there");
    const bool prepared = WaitForGenerated(c.generated.front()) && WaitUntilAllMade();
    if (c.voiceRow >= 0) hostsim::SelectComboItem(Control(IDC_VOICE_COMBO), c.voiceRow);
    const Sent sent = SendWithEnter(c.more, c.spoken);
    ASSERT_TRUE(sent.stopped);

    EXPECT_TRUE(prepared);
    ExpectOneText(sent, c.generated, 1);
  }
}

// The typed text is kept sentence by sentence: Enter plays the sentences
// kept and makes only the ones missing, and the text stays one text (one
// history line, a file for each part).
TEST_F(PreparedSpeechTest, EnterPlaysTheKeptSentencesAndMakesOnlyWhatIsMissing) {
  const std::string s1 = "a.onnx sid=0 speed=1.00 text=Good morning.";
  const std::string s2 = "a.onnx sid=0 speed=1.00 text=How are you?";
  const struct {
    const char* name;
    const wchar_t* typed;  // and left until its sentences are made
    const wchar_t* box;    // the box's text just before Enter (null: typed on)
    const wchar_t* more;   // typed just before Enter
    std::string spoken;    // the history line's end
    std::vector<std::string> generated;
    size_t files;
  } cases[] = {
      {"the last sentence typed just before Enter", L"Good morning. How are you? ", nullptr,
       L"See you", "(A) Good morning. How are you? See you",
       {s1, s2, "a.onnx sid=0 speed=1.00 text=See you"}, 3},
      {"a kept sentence edited just before Enter", L"Good morning. How are you? ",
       L"Good morning. How is it? ", L"", "(A) Good morning. How is it?",
       {s1, s2, "a.onnx sid=0 speed=1.00 text=How is it?"}, 2},
      {"every sentence kept", L"Good morning. How are you?", nullptr, L"",
       "(A) Good morning. How are you?", {s1, s2}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    WriteModel("a", kNormal);
    Start({kA});
    hostsim::TypeText(Input(), c.typed);
    const bool prepared = WaitForGenerated(s1) && WaitForGenerated(s2) && WaitUntilAllMade();
    if (c.box != nullptr) SetWindowTextW(Input(), c.box);
    const Sent sent = SendWithEnter(c.more, c.spoken);
    ASSERT_TRUE(sent.stopped);

    EXPECT_TRUE(prepared);
    ExpectOneText(sent, c.generated, c.files);
  }
}

// Enter comes while the speech of the last sentence, made ahead, is all
// made and posted but not yet taken: the library held at the sentence is let
// go while no message is handled, so Enter finds the preparation ended and
// its result still queued. That speech is played, not made again.
TEST_F(PreparedSpeechTest, SpeechFinishedJustBeforeEnterIsPlayedNotMadeAgain) {
  const std::string s1 = "a.onnx sid=0 speed=1.00 text=Good morning.";
  const std::string s2 = "a.onnx sid=0 speed=1.00 text=How are you?";
  const struct {
    const char* name;
    const wchar_t* typed;
    const char* held;  // the sentence at which the library waits
    std::vector<std::string> generated;
    size_t files;
  } cases[] = {
      {"the only sentence", L"How are you?", "How", {s2}, 1},
      {"the last of two", L"Good morning. How are you?", "How", {s1, s2}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(gate, nullptr);
    WriteModel("a", kNormal + "gate_at=" + c.held + "\nsentence_gate=" +
                        std::to_string(reinterpret_cast<uintptr_t>(gate)) + "\n");
    Start({kA});
    hostsim::TypeText(Input(), c.typed);
    // A finished sentence is made at once, without a pause.
    const bool preparing = WaitForGenerated(c.generated.back());
    hostsim::HostSimulator::PumpMessages(300);  // the sentences before it are taken
    SetEvent(gate);
    // No message is handled from here to Enter.
    const DWORD start = GetTickCount();
    while (Released() < c.generated.size() && GetTickCount() - start < kWaitMs) Sleep(5);
    const bool made = Released() >= c.generated.size();
    Sleep(300);  // the worker posts the result and is free again
    const Sent sent = SendWithEnter(L"", "(A) " + hostsim::ToUtf8(c.typed));
    CloseHandle(gate);
    ASSERT_TRUE(sent.stopped);

    EXPECT_TRUE(preparing);
    EXPECT_TRUE(made);
    ExpectOneText(sent, c.generated, c.files);
  }
}

// The same, but the last sentence's preparation gave way to a quick text of
// another voice while the library was held: its result says it was not
// made, and then Enter's text makes it after the quick text. (Once the
// click has loaded that voice, its quick text is made ahead too.)
TEST_F(PreparedSpeechTest, SpeechThatGaveWayJustBeforeEnterIsMadeForTheText) {
  const std::string typed = "a.onnx sid=0 speed=1.00 text=How are you?";
  const std::string quick = "b.onnx sid=0 speed=1.00 text=one moment";
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(gate, nullptr);
  WriteModel("a", kNormal + "gate_at=How\nsentence_gate=" +
                      std::to_string(reinterpret_cast<uintptr_t>(gate)) + "\n");
  WriteModel("b", kNormal);
  Start({kA, kB}, "\"QuickTexts\": [{\"Caption\": \"\", \"Text\": \"one moment\", \"Voice\": \"B\"}],");
  hostsim::TypeText(Input(), L"How are you?");
  const bool preparing = WaitForGenerated(typed);
  // From here to Enter no message is handled.
  hostsim::ClickButton(Control(IDC_QUICK_TEXT_FIRST));
  SetEvent(gate);
  const DWORD start = GetTickCount();
  auto quickMade = [&] { return Count(Generated(), quick) > 0 && Released() >= Generated().size(); };
  while (!quickMade() && GetTickCount() - start < kWaitMs) Sleep(5);
  const bool madeBeforeEnter = quickMade();
  Sleep(300);
  hostsim::PressEnter(Input());
  const bool spoken = WaitForHistory("(A) How are you?\r\n");
  const bool allPlayed = install().host.WaitUntil(
      [&] { return SpeechFiles().size() >= 2 && !IsWindowEnabled(Control(IDC_STOP_BUTTON)); },
      kWaitMs);
  const std::vector<std::string> generated = Generated();
  const std::string history = History();
  const size_t files = SpeechFiles().size();
  CloseHandle(gate);
  ASSERT_EQ(install().host.Stop(), 0);

  EXPECT_TRUE(preparing);
  EXPECT_TRUE(madeBeforeEnter);
  EXPECT_TRUE(spoken) << history;
  EXPECT_TRUE(allPlayed);
  ASSERT_GE(generated.size(), 3u);
  EXPECT_EQ(generated[0], typed);
  EXPECT_EQ(generated[1], quick);
  EXPECT_EQ(Count(generated, typed), 2u) << "made ahead, then for the text";
  EXPECT_EQ(files, 2u);
  EXPECT_LT(history.find("(B) one moment\r\n"), history.find("(A) How are you?\r\n")) << history;
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 2) << history;
}

// The stand-in's "slow" synthesis runs until it is stopped, so the
// preparation is still running when the keys come.
TEST_F(PreparedSpeechTest, StopAndEscapeWorkWhileAPreparationRuns) {
  const struct {
    const char* name;
    bool escape;  // else the Stop button
  } ways[] = {{"Escape", true}, {"Stop", false}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    Reset();
    auto stop = [&] {
      if (way.escape) {
        hostsim::PressKey(Input(), VK_ESCAPE);
      } else {
        hostsim::ClickButton(Control(IDC_STOP_BUTTON));
      }
    };
    WriteModel("a", "generate=slow\n");
    Start({kA});
    HWND stopButton = Control(IDC_STOP_BUTTON);
    hostsim::TypeText(Input(), L"wait for me");
    const bool preparing = WaitForGenerated("a.onnx sid=0 speed=1.00 text=wait for me");
    // Nothing is being spoken: stopping leaves the preparation alone.
    stop();
    const bool idleAfterFirstStop = !IsWindowEnabled(stopButton);
    hostsim::PressEnter(Input());
    const bool adopted = IsWindowEnabled(stopButton) &&
                         hostsim::ControlTextUtf8(window, IDC_ACTIVITY_LABEL) == "Generating...";
    stop();
    const bool stopped = install().host.WaitUntil([&] { return !IsWindowEnabled(stopButton); },
                                                kWaitMs);
    const std::string activity = hostsim::ControlTextUtf8(window, IDC_ACTIVITY_LABEL);
    // The worker is free again: the next text is synthesised.
    hostsim::TypeText(Input(), L"next");
    hostsim::PressEnter(Input());
    const bool next = WaitForGenerated("a.onnx sid=0 speed=1.00 text=next");
    stop();
    const std::vector<std::string> generated = Generated();
    const std::string history = History();
    const size_t files = SpeechFiles().size();
    ASSERT_EQ(install().host.Stop(), 0);

    EXPECT_TRUE(preparing);
    EXPECT_TRUE(idleAfterFirstStop);
    EXPECT_TRUE(adopted) << "Enter takes the running preparation";
    EXPECT_TRUE(stopped);
    EXPECT_EQ(activity, "");
    EXPECT_TRUE(next);
    EXPECT_EQ(Count(generated, "a.onnx sid=0 speed=1.00 text=wait for me"), 1u)
        << "made once, not again on Enter";
    EXPECT_EQ(files, 0u);
    EXPECT_EQ(history, "");
  }
}

TEST_F(PreparedSpeechTest, APreparationNeverReachesTheHost) {
  WriteModel("a", kNormal);
  Start({kA}, "\"QuickTexts\": [{\"Caption\": \"\", \"Text\": \"see you later\", \"Voice\": \"\"}],");
  // The start feeds the call the silence file; from here on nothing may go
  // to the host.
  install().host.ClearRecords();
  const bool quickText = WaitForGenerated("a.onnx sid=0 speed=1.00 text=see you later");
  hostsim::TypeText(Input(), L"secret words");
  const bool typed = WaitForGenerated("a.onnx sid=0 speed=1.00 text=secret words");
  hostsim::TypeText(Input(), L" and more");
  const bool changed = WaitForGenerated("a.onnx sid=0 speed=1.00 text=secret words and more");
  const bool made = WaitUntilAllMade();
  SetWindowTextW(Input(), L"");
  hostsim::HostSimulator::PumpMessages(300);
  const std::string history = History();
  const std::string activity = hostsim::ControlTextUtf8(window, IDC_ACTIVITY_LABEL);
  const bool stopEnabled = IsWindowEnabled(Control(IDC_STOP_BUTTON)) != FALSE;
  const size_t played = install().host.ParamsFor("PlayAudioFile").size();
  const size_t inputs = install().host.ParamsFor("SetAudioInput").size();
  ASSERT_EQ(install().host.Stop(), 0);  // gives the call its microphone back
  const std::string log = install().host.LogText();
  std::vector<std::string> wavFiles;
  for (const WIN32_FIND_DATAW& entry : testing_support::ListDirectory(install().profileDir)) {
    const std::wstring name = entry.cFileName;
    // The silence and the typing sound are written at start, whatever is typed.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, L".wav") == 0 &&
        name != L"Parlix_silence.wav" && name != L"Parlix_typing.wav") {
      wavFiles.push_back(hostsim::ToUtf8(name));
    }
  }

  EXPECT_TRUE(quickText);
  EXPECT_TRUE(typed);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(made);
  EXPECT_EQ(played, 0u);
  EXPECT_EQ(inputs, 0u);
  EXPECT_EQ(wavFiles, std::vector<std::string>{});
  EXPECT_EQ(history, "");
  EXPECT_EQ(activity, "");
  EXPECT_FALSE(stopEnabled);
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  EXPECT_EQ(log.find("see you"), std::string::npos) << log;
}

// A quick text of another voice is prepared only once a click has loaded
// that voice's model: speech made ahead never makes a real request wait for
// a model load nobody asked for.
TEST_F(PreparedSpeechTest, AQuickTextPlaysWithoutANewSynthesisOnceItsVoiceHasLoaded) {
  WriteModel("a", kNormal);
  WriteModel("b", kNormal);
  Start({kA, kB},
        "\"QuickTexts\": [{\"Caption\": \"\", \"Text\": \"good morning\", \"Voice\": \"\"},"
        "{\"Caption\": \"\", \"Text\": \"thank you\", \"Voice\": \"B\"}],");
  const bool prepared =
      WaitForGenerated("a.onnx sid=0 speed=1.00 text=good morning") && WaitUntilAllMade();
  const std::vector<std::string> before = Generated();
  const bool otherLoadedBefore = install().host.LogText().find("b.onnx loaded in") != std::string::npos;
  hostsim::ClickButton(Control(IDC_QUICK_TEXT_FIRST));
  const bool first = WaitForHistory("(A) good morning\r\n");
  hostsim::PressKey(Input(), '2', hostsim::kControl);
  const bool second = WaitForHistory("(B) thank you\r\n");
  // The click loaded B: now its quick text is made ahead too.
  const bool madeAhead =
      WaitForGenerated("b.onnx sid=0 speed=1.00 text=thank you", 2) && WaitUntilAllMade();
  hostsim::PressKey(Input(), '2', hostsim::kControl);
  hostsim::ClickButton(Control(IDC_QUICK_TEXT_FIRST));
  const bool again = install().host.WaitUntil(
      [&] { return SpeechFiles().size() >= 4 && !IsWindowEnabled(Control(IDC_STOP_BUTTON)); },
      kWaitMs);
  const std::vector<std::string> generated = Generated();
  const size_t files = SpeechFiles().size();
  ASSERT_EQ(install().host.Stop(), 0);

  EXPECT_TRUE(prepared);
  EXPECT_EQ(before, (std::vector<std::string>{"a.onnx sid=0 speed=1.00 text=good morning"}));
  EXPECT_FALSE(otherLoadedBefore) << "no model is loaded for speech made ahead";
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_TRUE(madeAhead);
  EXPECT_TRUE(again);
  EXPECT_EQ(generated, (std::vector<std::string>{"a.onnx sid=0 speed=1.00 text=good morning",
                                                 "b.onnx sid=0 speed=1.00 text=thank you",
                                                 "b.onnx sid=0 speed=1.00 text=thank you"}));
  EXPECT_EQ(files, 4u);
}

}  // namespace
