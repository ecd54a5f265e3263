// The settings dialog's result applied to the running plug-in: engine and
// voice reloads seen in the worker's log lines and the status line, speech
// stopped for a reload, the microphone mode of calls, the main window's
// embedding, on-top state and placement. The speech library is the tests'
// stand-in, which loads its "models" (small text files) at once.
//
// The speech worker runs during these tests: observations are collected
// while the plug-in runs and checked after it has stopped.
#include "SettingsDialogFixture.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using hostsim::DialogStep;
using testing_support::ConfigWithVoices;
using testing_support::DialogTest;
using testing_support::VoiceJson;
namespace main_ui = hostsim::parlix_ui;
namespace ui = testing_support::settings_ui;

// Upper limit in milliseconds passed to each WaitUntil below.
constexpr DWORD kWaitMs = 60000;

// Doubles each backslash so that a path can stand inside a JSON string: C:\lib becomes C:\\lib.
// Going byte by byte is enough, because in UTF-8 the backslash's byte does not occur inside a
// multi-byte character.
std::string JsonPath(const std::wstring& path) {
  std::string text = hostsim::ToUtf8(path);
  std::string escaped;
  for (char c : text) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return escaped;
}

// Counts lines, not occurrences: a line that holds the part twice counts once.
size_t CountContaining(const std::vector<std::string>& lines, const std::string& part) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(part) != std::string::npos;
  }));
}

// Adds two voices and counters read from the log to the dialog fixture. The counters are totals
// over the log, not differences, so a test either takes a count beforehand or expects running
// totals. Voices must be installed before Start for the plug-in to find them.
class ApplyTest : public DialogTest {
 protected:
  // Voices "a" and "b" for the stand-in library; b speaks half a second per
  // character.
  void InstallStandinVoices() {
    WriteVoiceFile(L"a\\a.onnx", testing_support::StandinModel("sample_rate=16000\n"));
    // No voice in the configuration names this model; a test types its path into the dialog to
    // change voice a without changing its name.
    WriteVoiceFile(L"a\\alt.onnx", testing_support::StandinModel("sample_rate=16000\n"));
    // 8000 samples per character at 16000 samples per second give the half second, which keeps
    // speech playing while a test works through a dialog.
    WriteVoiceFile(L"b\\b.onnx",
                   testing_support::StandinModel("sample_rate=16000\nsamples_per_char=8000\n"));
    WriteVoiceFile(L"a\\tokens.txt", "a 1\n");
    WriteVoiceFile(L"b\\tokens.txt", "a 1\n");
    // The model paths are escaped twice, once for C++ and once for JSON, so "a\\\\a.onnx" arrives
    // as a\a.onnx. The library folder is known only at run time and gets its JSON escaping from
    // JsonPath.
    WriteConfig(ConfigWithVoices(
        {VoiceJson("a", "a\\\\a.onnx", "\"Tokens\": \"a\\\\tokens.txt\""),
         VoiceJson("b", "b\\\\b.onnx", "\"Tokens\": \"b\\\\tokens.txt\"")},
        "\"LibraryDir\": \"" + JsonPath(testing_support::StandinLibraryDir(L"full")) + "\","));
  }

  // The path is relative to the data folder, with backslashes. The joined path holds at least one
  // backslash, so cutting at the last one leaves the folder, which is created first.
  void WriteVoiceFile(const std::wstring& relative, const std::string& content) {
    const std::wstring path = install.dataDir + L"\\" + relative;
    testing_support::MakeDirectories(path.substr(0, path.find_last_of(L'\\')));
    testing_support::WriteTextFile(path, content);
  }

  std::wstring StatusText() const {
    return hostsim::ControlText(mainWindow, IDC_STATUS_LABEL);
  }

  size_t LibraryLoads() const {
    return CountContaining(install.host.LogLines(), "Parlix: Loaded ");
  }
  // Matches the full path together with the words around it, so loads of a\alt.onnx do not count
  // for a\a.onnx. The duration after "loaded in" varies and is left out.
  size_t ModelLoads(const std::wstring& relativeModel) const {
    return CountContaining(install.host.LogLines(),
                           "Parlix: Model " +
                               hostsim::ToUtf8(install.dataDir + L"\\" + relativeModel) +
                               " loaded in ");
  }

  // `count` is a total, not a number of further loads: to wait for one more, pass the earlier
  // ModelLoads result plus one. More loads than asked for also end the wait.
  bool WaitForModelLoads(const std::wstring& relativeModel, size_t count) {
    return install.host.WaitUntil([&] { return ModelLoads(relativeModel) >= count; }, kWaitMs);
  }

  // Speaks `text` through the input box.
  void Say(const std::wstring& text) {
    HWND input = GetDlgItem(mainWindow, IDC_INPUT_BOX);
    hostsim::TypeText(input, text);
    hostsim::PressEnter(input);
  }
};

// What one settings change did, seen right after the dialog and once the
// worker has answered.
struct Observed {
  // The load counts are totals since the start, so a row of the test includes what the rows before
  // it caused.
  std::string name;
  bool dialogRan = false;
  std::wstring statusAfterDialog;
  size_t libraryLoads = 0;
  size_t loadsOfA = 0;
  size_t loadsOfB = 0;
};

// The changes run one after another on the same plug-in, each on the settings left by the one
// before. Loads of the library show an engine reload; a load of a model alone shows a change of
// voice.
TEST_F(ApplyTest, OnlyChangesThatNeedItReloadTheEngineOrTheVoice) {
  InstallStandinVoices();
  Start();
  std::vector<Observed> seen;
  // The load caused by Start has to be over before the first change, or it would mix with the
  // loads that the changes cause.
  const bool initial = WaitForModelLoads(L"a\\a.onnx", 1);
  struct Change {
    const char* name;
    std::function<void(HWND)> edit;
    const wchar_t* waitForModel;  // a model whose next load ends the wait
  };
  // The order matters. From the second row on b is the current voice, so each later reload shows
  // as another load of b.onnx, even when the edit concerned voice a.
  const Change changes[] = {
      {"name, speaker and speed",
       [](HWND d) {
         hostsim::SetItemText(d, IDC_SET_VOICE_NAME, L"renamed");
         hostsim::SetItemText(d, IDC_SET_SPEAKER_ID, L"3");
         hostsim::SetItemText(d, IDC_SET_SPEED, L"1,5");
       },
       nullptr},
      {"another current voice", [](HWND d) { hostsim::SelectListRow(d, IDC_SET_VOICE_LIST, 1); },
       L"b\\b.onnx"},
      {"the same settings again", [](HWND) {}, nullptr},
      {"a model path of another voice",
       [](HWND d) {
         hostsim::SelectListRow(d, IDC_SET_VOICE_LIST, 0);
         hostsim::SetItemText(d, IDC_SET_MODEL, L"a\\alt.onnx");
         // The selected row becomes the current voice, so b is selected again after the edit of a;
         // otherwise this row would also switch voices.
         hostsim::SelectListRow(d, IDC_SET_VOICE_LIST, 1);
       },
       L"b\\b.onnx"},
      {"the language", [](HWND d) { hostsim::SetItemText(d, IDC_SET_LANG, L"en-us"); },
       L"b\\b.onnx"},
      {"the number of threads", [](HWND d) { hostsim::SetItemText(d, IDC_SET_NUM_THREADS, L"3"); },
       L"b\\b.onnx"},
      {"the number of voices",
       [](HWND d) {
         hostsim::ClickButton(GetDlgItem(d, IDC_SET_ADD_VOICE));
         // Selects b again after the new voice was added, so that only the number of voices
         // differs and not the current voice.
         hostsim::SelectListRow(d, IDC_SET_VOICE_LIST, 1);
       },
       L"b\\b.onnx"},
  };
  for (const Change& change : changes) {
    Observed o;
    o.name = change.name;
    // Counted before the dialog opens, since the worker may finish the reload before RunFromMenu
    // returns. A count taken after that would wait for a load that never comes.
    const size_t before = change.waitForModel ? ModelLoads(change.waitForModel) : 0;
    o.dialogRan = RunFromMenu({{ui::kTitle,
                                [&](HWND dialog) {
                                  change.edit(dialog);
                                  hostsim::PostClick(dialog, IDOK);
                                }}},
                              nullptr);
    o.statusAfterDialog = StatusText();  // before any answer of the worker is handled
    // The result is not checked here: a timeout shows as a wrong total below. Rows without a model
    // do not wait, but as the totals run on, a late load they caused would still show in a later
    // row.
    if (change.waitForModel != nullptr) WaitForModelLoads(change.waitForModel, before + 1);
    o.libraryLoads = LibraryLoads();
    o.loadsOfA = ModelLoads(L"a\\a.onnx");
    o.loadsOfB = ModelLoads(L"b\\b.onnx");
    seen.push_back(o);
  }
  ASSERT_EQ(install.host.Stop(), 0);

  ASSERT_TRUE(initial) << install.host.LogText();
  struct Expected {
    const wchar_t* status;
    size_t libraryLoads, loadsOfA, loadsOfB;
  };
  // Start gives one library load and one of a. Choosing b adds only a load of b (1, 1, 1). Each of
  // the last four changes reloads the engine, which adds one library load and one of b, up to 5,
  // 1, 5. Voice a is not loaded again. The status is "Loading..." just where a load follows.
  const Expected expected[] = {
      {L"", 1, 1, 0},           {L"Loading...", 1, 1, 1}, {L"", 1, 1, 1},
      {L"Loading...", 2, 1, 2}, {L"Loading...", 3, 1, 3}, {L"Loading...", 4, 1, 4},
      {L"Loading...", 5, 1, 5},
  };
  // Stops the test on a mismatch, since the loop uses the same index for both lists.
  ASSERT_EQ(seen.size(), sizeof(expected) / sizeof(expected[0]));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].name);
    EXPECT_TRUE(seen[i].dialogRan);
    EXPECT_EQ(seen[i].statusAfterDialog, expected[i].status);
    EXPECT_EQ(seen[i].libraryLoads, expected[i].libraryLoads) << install.host.LogText();
    EXPECT_EQ(seen[i].loadsOfA, expected[i].loadsOfA);
    EXPECT_EQ(seen[i].loadsOfB, expected[i].loadsOfB);
  }
}

TEST_F(ApplyTest, AReloadStopsTheSpeechThatPlaysWhileARenameDoesNot) {
  InstallStandinVoices();
  Start();
  HWND activity = GetDlgItem(mainWindow, IDC_ACTIVITY_LABEL);
  bool playing = false;
  bool stillPlaying = false;
  bool renamed = false;
  bool reloaded = false;
  hostsim::SelectComboItem(GetDlgItem(mainWindow, IDC_VOICE_COMBO), 1);  // b: slow speech
  // 31 characters at half a second each are about 15 seconds of speech, time enough for the rename
  // dialog to open and close while it plays.
  Say(L"a rather long sentence to speak");
  // rfind with position 0 tests only the beginning of the label, so whatever follows the prefix
  // does not matter.
  playing = install.host.WaitUntil(
      [&] { return hostsim::WindowText(activity).rfind(L"Playing locally", 0) == 0; }, kWaitMs);
  renamed = RunFromMenu({{ui::kTitle,
                          [](HWND dialog) {
                            hostsim::SetItemText(dialog, IDC_SET_VOICE_NAME, L"bee");
                            hostsim::PostClick(dialog, IDOK);
                          }}},
                        nullptr);
  stillPlaying = hostsim::WindowText(activity).rfind(L"Playing locally", 0) == 0;
  reloaded = RunFromMenu({{ui::kTitle,
                           [](HWND dialog) {
                             // A changed number of threads needs an engine reload, unlike the new
                             // name before it.
                             hostsim::SetItemText(dialog, IDC_SET_NUM_THREADS, L"1");
                             hostsim::PostClick(dialog, IDOK);
                           }}},
                         nullptr);
  // Read without another wait: the speech must already have ended when the dialog's result has
  // been applied.
  const std::wstring activityAfter = hostsim::WindowText(activity);
  const std::wstring history = hostsim::ControlText(mainWindow, IDC_HISTORY_LOG);
  ASSERT_EQ(install.host.Stop(), 0);

  ASSERT_TRUE(playing) << install.host.LogText();
  EXPECT_TRUE(renamed);
  EXPECT_TRUE(stillPlaying);
  EXPECT_TRUE(reloaded);
  EXPECT_EQ(activityAfter, L"");
  // The line still says "(b)" although the voice is called "bee" by now: it keeps the name the
  // voice had when the sentence was sent.
  EXPECT_NE(history.find(L"(b) a rather long sentence to speak [stopped]"), std::wstring::npos)
      << hostsim::ToUtf8(history);
}

// With three calls and speech going into call 2, switching the microphone setting must send
// requests for calls 1 and 3 only. A request for call 2 would interfere with the speech playing
// there.
TEST_F(ApplyTest, TheMicrophoneModeGoesToEveryCallButTheOneSpokenInto) {
  InstallStandinVoices();
  install.host.SetCalls({{1, "ESTABLISHED"}, {2, "ESTABLISHED"}, {3, "ESTABLISHED"}});
  install.host.SetCurrentCall(2);
  Start();
  hostsim::SelectComboItem(GetDlgItem(mainWindow, IDC_VOICE_COMBO), 1);
  // 26 characters with voice b last about 13 seconds, so that the speech spans both dialogs;
  // `stillPlaying` confirms it.
  Say(L"speech for the second call");
  HWND activity = GetDlgItem(mainWindow, IDC_ACTIVITY_LABEL);
  const bool playing = install.host.WaitUntil(
      [&] { return hostsim::WindowText(activity).rfind(L"Playing: ", 0) == 0; }, kWaitMs);
  // Drops the requests made by Start and by the speech. The records are cleared again between the
  // dialogs, so each list holds the effect of one change.
  install.host.ClearRecords();
  const bool off = RunFromMenu({{ui::kTitle,
                                 [](HWND dialog) {
                                   hostsim::SetChecked(dialog, IDC_SET_SILENCE_MICROPHONE, false);
                                   hostsim::PostClick(dialog, IDOK);
                                 }}},
                               nullptr);
  const std::vector<hostsim::HostRequest> offRequests = install.host.Requests();
  install.host.ClearRecords();
  const bool on = RunFromMenu({{ui::kTitle,
                                [](HWND dialog) {
                                  hostsim::SetChecked(dialog, IDC_SET_SILENCE_MICROPHONE, true);
                                  hostsim::PostClick(dialog, IDOK);
                                }}},
                              nullptr);
  const std::vector<hostsim::HostRequest> onRequests = install.host.Requests();
  const bool stillPlaying = hostsim::WindowText(activity).rfind(L"Playing: ", 0) == 0;
  ASSERT_EQ(install.host.Stop(), 0);

  ASSERT_TRUE(playing) << install.host.LogText();
  EXPECT_TRUE(off);
  EXPECT_TRUE(on);
  EXPECT_TRUE(stillPlaying);
  auto describe = [](const std::vector<hostsim::HostRequest>& requests) {
    std::vector<std::string> lines;
    for (const hostsim::HostRequest& r : requests) {
      // The playback's polling of the call goes on meanwhile.
      if (r.method != "GetCallAudioState") lines.push_back(r.method + " " + r.params);
    }
    return lines;
  };
  // Comparing whole lists also checks the order and that nothing was sent for call 2.
  EXPECT_EQ(describe(offRequests),
            (std::vector<std::string>{"SetAudioInput {\"configured\":true,\"uid\":1}",
                                      "SetAudioInput {\"configured\":true,\"uid\":3}"}));
  EXPECT_EQ(
      describe(onRequests),
      (std::vector<std::string>{"PlayAudioFile {\"file\":\"Parlix_silence.wav\",\"uid\":1}",
                                "PlayAudioFile {\"file\":\"Parlix_silence.wav\",\"uid\":3}"}));
}

// `parent` is null both for a free-standing window and for a missing one; `exists` tells the two
// apart.
struct Placement {
  HWND window = nullptr;
  HWND parent = nullptr;
  bool exists = false;
};

// Looks the window up by its class each time, because a handle kept from earlier is dead once the
// window has been recreated.
Placement MainWindowPlacement() {
  Placement p;
  p.window = hostsim::FindProcessWindow(main_ui::kMainWindowClass);
  p.exists = p.window != nullptr;
  p.parent = p.exists ? GetParent(p.window) : nullptr;
  return p;
}

// The window goes from free-standing into button 1, then to the missing button 5, into button 5
// once it exists, and back to free-standing with ID 0. `placements` holds the state after each of
// these four steps.
TEST_F(ApplyTest, ChangingTheEmbeddingButtonRecreatesTheWindowAtOnce) {
  HWND one = install.host.CreateButton(1, 320, 280);
  ASSERT_NE(one, nullptr);
  Start();
  const HWND floating = mainWindow;
  std::vector<Placement> placements;
  std::vector<size_t> reports;
  const std::string report =
      "Parlix: Cannot get window of button 5 for embedding (button exists? Lua GetButtonHandle "
      "available?)\n";
  auto typeEmbed = [](const wchar_t* id) {
    return [id](HWND dialog) {
      hostsim::SetItemText(dialog, IDC_SET_EMBED_BUTTON_ID, id);
      hostsim::PostClick(dialog, IDOK);
    };
  };
  std::vector<bool> ran;
  ran.push_back(RunFromMenu({{ui::kTitle, typeEmbed(L"1")}}, nullptr));
  placements.push_back(MainWindowPlacement());
  // The first change destroyed the window the fixture knew, so the fixture gets the new handle
  // before the next dialog is opened.
  mainWindow = placements.back().window;
  ran.push_back(RunFromMenu({{ui::kTitle, typeEmbed(L"5")}}, nullptr));
  placements.push_back(MainWindowPlacement());
  hostsim::HostSimulator::PumpMessages(1200);  // a few embedding ticks: silent retries
  reports.push_back(CountContaining(install.host.LogLines(), report));
  HWND five = install.host.CreateButton(5, 300, 260);
  // Nothing tells the plug-in about the new button here; its own repeated attempts have to find
  // it.
  install.host.WaitUntil([] { return MainWindowPlacement().exists; }, kWaitMs);
  placements.push_back(MainWindowPlacement());
  // The status given while no window existed shows in the new one.
  const std::wstring status = hostsim::ControlText(placements.back().window, IDC_STATUS_LABEL);
  // From the host's entry this time, owned by the host window.
  bool disabledMeanwhile = false;
  hostsim::DialogScript script({{ui::kTitle, [&](HWND dialog) {
                                   // Evaluated while the dialog is open, when the last placement
                                   // is still the window in button 5; the next one is added only
                                   // after ShowSettings.
                                   disabledMeanwhile = !IsWindowEnabled(placements.back().window);
                                   typeEmbed(L"0")(dialog);
                                 }}});
  // The host passes its window as a 32-bit number. The cast loses nothing, as Windows handles have
  // only 32 significant bits, even in 64-bit processes.
  install.host.ShowSettings(
      static_cast<int32_t>(reinterpret_cast<uintptr_t>(install.host.HostWindowHandle())));
  ran.push_back(script.Finished());
  placements.push_back(MainWindowPlacement());
  const bool enabledAfter = placements.back().exists && IsWindowEnabled(placements.back().window);
  // Taken before Stop, so that messages about the shutdown cannot affect the check at the end.
  const std::string log = install.host.LogText();
  ASSERT_EQ(install.host.Stop(), 0);

  EXPECT_EQ(ran, std::vector<bool>(3, true));
  ASSERT_EQ(placements.size(), 4u);
  EXPECT_FALSE(IsWindow(floating));
  EXPECT_EQ(placements[0].parent, one);
  EXPECT_FALSE(placements[1].exists) << "no window while button 5 is missing";
  EXPECT_EQ(status, L"Cannot embed window in button - check button ID");
  // One report in all, although the pause covered several failed attempts.
  EXPECT_EQ(reports, std::vector<size_t>{1});
  EXPECT_EQ(placements[2].parent, five);
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_TRUE(placements[3].exists);
  EXPECT_EQ(placements[3].parent, nullptr) << "free-standing again";
  EXPECT_TRUE(enabledAfter);
  // Leaving a button because of a setting must not be taken for the loss of the button itself.
  EXPECT_EQ(log.find("Window destroyed together with parent button"), std::string::npos) << log;
}

// Records the places in the z-order that a window is asked to take (the
// insert-after handle of each WM_WINDOWPOSCHANGING that changes its order).
// Under Wine a window that owns popups (the main window owns its tooltip)
// never shows WS_EX_TOPMOST, so the request is what can be seen.
class ZOrderRequests {
 public:
  // The window and the list are static because a hook procedure gets no pointer to an object, so
  // only one instance may exist at a time. The list is emptied first, as it would otherwise keep
  // the requests of an earlier instance. The hook covers the calling thread only, which must be
  // the one that owns the window.
  explicit ZOrderRequests(HWND window) {
    window_ = window;
    requests_.clear();
    hook_ = SetWindowsHookExW(WH_CALLWNDPROC, &Hook, nullptr, GetCurrentThreadId());
  }
  ~ZOrderRequests() { UnhookWindowsHookEx(hook_); }
  // A copy would remove the same hook a second time.
  ZOrderRequests(const ZOrderRequests&) = delete;
  ZOrderRequests& operator=(const ZOrderRequests&) = delete;
  const std::vector<HWND>& requests() const { return requests_; }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // The code is tested first, because the message may be read only for HC_ACTION.
    if (code == HC_ACTION && message->hwnd == window_ && message->message == WM_WINDOWPOSCHANGING) {
      const auto* position = reinterpret_cast<const WINDOWPOS*>(message->lParam);
      // With SWP_NOZORDER the insert-after handle has no meaning, so plain moves and resizes are
      // left out.
      if (!(position->flags & SWP_NOZORDER)) requests_.push_back(position->hwndInsertAfter);
    }
    // Passes the call on so that other hooks still see the message; the first argument is ignored
    // by Windows.
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static HWND window_;
  static std::vector<HWND> requests_;
  HHOOK hook_ = nullptr;
};
HWND ZOrderRequests::window_ = nullptr;
std::vector<HWND> ZOrderRequests::requests_;

TEST_F(ApplyTest, WithoutEmbeddingChangesTheWindowFollowsTheNewSettingsAndKeepsItsPlace) {
  InstallStandinVoices();
  Start();
  // Moved by the user (no end of a move-size loop that would save it).
  SetWindowPos(mainWindow, nullptr, 140, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  bool disabledMeanwhile = false;
  // Installed just before the dialog, so that only requests from then on are recorded.
  ZOrderRequests zOrder(mainWindow);
  hostsim::DialogScript script({{ui::kTitle, [&](HWND dialog) {
                                   disabledMeanwhile = !IsWindowEnabled(mainWindow);
                                   hostsim::SetChecked(dialog, IDC_SET_ALWAYS_ON_TOP, true);
                                   hostsim::SetChecked(dialog, IDC_SET_SEND_ON_ENTER, false);
                                   hostsim::SetItemText(dialog, IDC_SET_VOICE_NAME, L"first");
                                   hostsim::PostClick(dialog, IDOK);
                                 }}});
  // Passes no owner window, yet the main window must be disabled while the dialog is open and
  // enabled again afterwards.
  install.host.ShowSettings(0);
  const bool ran = script.Finished();
  const bool enabledAfter = IsWindowEnabled(mainWindow) != FALSE;
  const bool sameWindow = MainWindowPlacement().window == mainWindow;
  const std::vector<HWND> zOrderRequests = zOrder.requests();
  const bool sendOnEnterChecked =
      hostsim::IsChecked(GetDlgItem(mainWindow, IDC_SEND_ON_ENTER_CHECK));
  const std::vector<std::wstring> combo =
      hostsim::ComboItems(GetDlgItem(mainWindow, IDC_VOICE_COMBO));
  // Read before Stop, which saves as well: the values must come from the save made when the dialog
  // closed. That save also has to pick up the moved position, 140 and 120.
  const Json::Value saved = SavedSettings();
  ASSERT_EQ(install.host.Stop(), 0);

  EXPECT_TRUE(ran);
  EXPECT_TRUE(disabledMeanwhile) << "opened from the host, the dialog disables the main window";
  EXPECT_TRUE(enabledAfter);
  EXPECT_TRUE(sameWindow);
  // Exactly one request: the window is put on top once and not moved in the order again.
  EXPECT_EQ(zOrderRequests, std::vector<HWND>{HWND_TOPMOST});
  EXPECT_FALSE(sendOnEnterChecked);
  EXPECT_EQ(combo, (std::vector<std::wstring>{L"first", L"b"}));
  EXPECT_EQ(saved["Window"]["X"].asInt(), 140);
  EXPECT_EQ(saved["Window"]["Y"].asInt(), 120);
  EXPECT_TRUE(saved["Window"]["AlwaysOnTop"].asBool());
  EXPECT_FALSE(saved["Tts"]["SendOnEnter"].asBool());
}

TEST_F(ApplyTest, WhileStartedASaveFailureIsOnlyLoggedAndTheValuesApplyAnyway) {
  InstallStandinVoices();
  Start();
  // A folder with the name of the temporary settings file keeps that file from being created, so
  // the save fails.
  ASSERT_TRUE(testing_support::MakeDirectories(ConfigPath() + L".tmp"));
  std::string problems;
  const bool ran = RunFromMenu({{ui::kTitle,
                                 [](HWND dialog) {
                                   hostsim::SetItemText(dialog, IDC_SET_VOICE_NAME, L"kept");
                                   hostsim::PostClick(dialog, IDOK);
                                 }}},
                               &problems);
  std::wstring shownAgain;
  // Opens the dialog again only to read the name, and cancels. As the save failed, "kept" can come
  // only from the settings in memory.
  RunFromMenu({{ui::kTitle,
                [&](HWND dialog) {
                  shownAgain = hostsim::ControlText(dialog, IDC_SET_VOICE_NAME);
                  hostsim::PostClick(dialog, IDCANCEL);
                }}},
              nullptr);
  const std::vector<std::wstring> combo =
      hostsim::ComboItems(GetDlgItem(mainWindow, IDC_VOICE_COMBO));
  const std::string log = install.host.LogText();
  // Has to go before Stop, whose own save needs the name free again; the last check reads the
  // result of that save.
  RemoveDirectoryW((ConfigPath() + L".tmp").c_str());
  ASSERT_EQ(install.host.Stop(), 0);

  EXPECT_TRUE(ran) << problems;  // no message box came
  EXPECT_NE(log.find("Parlix: Failed to create settings file\n"), std::string::npos);
  EXPECT_EQ(shownAgain, L"kept");
  EXPECT_EQ(combo, (std::vector<std::wstring>{L"kept", L"b"}));
  // The stop's save succeeded and holds the value.
  EXPECT_EQ(SavedVoices()[0]["Name"].asString(), "kept");
}

}  // namespace
