// The real "Download voices" dialog, its resource taken from the built
// Parlix.dll, against the local servers standing in for api.github.com and
// github.com. A script of steps runs from a timer on the test thread, inside
// the dialog's own message loop (and the loops of its message boxes and of
// the file dialog): it reads the controls back, presses buttons, answers
// message boxes and types into the file dialog. Everything it sees is
// recorded; assertions come after the dialog has closed and the worker has
// ended (see the note in SpeechHarness.h).
#include "download/ArchiveInstaller.h"
#include "dialogs/DownloadDialog.h"
#include "resources/resource.h"
#include "util/Log.h"
#include "util/PathUtil.h"
#include "util/text/TextUtil.h"

#include "ArchiveBuilder.h"
#include "DialogScript.h"
#include "DialogTemplate.h"
#include "DownloadTestSupport.h"
#include "SpeechHarness.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace parlix;
using namespace testing_support;

namespace {

// Asset puts this path into the download address and Serve uses the same path plus the archive
// name as the key of the route, so a listed voice is found by the servers only while both use this
// one constant.
const std::string kReleasePath = "/k2-fsa/sherpa-onnx/releases/download/tts-models/";

// ---- Environment: the servers' authority, the DLL's resources, the log -------

HMODULE g_resources = nullptr;
// Guards g_log: CaptureLog may be called on the dialog's worker thread while the test thread
// clears or copies the lines.
std::mutex g_logMutex;
// Lines are kept exactly as the sink gets them, with the "Parlix: " prefix and the closing line
// break, which is why the tests search for whole strings that end in a line break.
std::vector<std::string> g_log;

// The line is copied into a string under the lock, so the caller's buffer need not outlive the
// call.
void CaptureLog(const char* line) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_log.push_back(line);
}

// Set up once for the whole test program: first the servers of the base class, then the DLL's
// resources, then the log sink. TearDown goes the opposite way, so the sink is gone before the
// things set up ahead of it.
class DialogEnvironment : public LocalServerEnvironment {
 public:
  void SetUp() override {
    LocalServerEnvironment::SetUp();
    // Mapped as a data file, so the dialog template can be read while no code of the DLL runs, not
    // even its entry point. The handle goes to DialogScript::Run and to ReadDialogTemplate and
    // must stay open until TearDown.
    g_resources = LoadLibraryExW((BinDir() + L"\\Parlix.dll").c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(g_resources, nullptr);
    ASSERT_TRUE(SilenceDebuggerOutput());
    SetLogSink(CaptureLog);
  }
  void TearDown() override {
    // Comes first, so that a line logged during the rest of the shutdown no longer reaches
    // CaptureLog and its static buffer.
    SetLogSink(nullptr);
    FreeLibrary(g_resources);
    LocalServerEnvironment::TearDown();
  }
};
// The variable exists only to make the registration happen during static initialisation, before
// main runs the tests. GoogleTest takes over the object and deletes it, so it must not be deleted
// here.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new DialogEnvironment);


// ---- Served voices -------------------------------------------------------------

struct ServedVoice {
  std::string name;  // archive name, ".tar.bz2" included
  // The size the listing states, independent of the archive that is served. Many tests give 1 or 2
  // for an archive that is far larger, which is why their lines read "(0 MB)".
  uint64_t size = 0;
};

// The archive served for a catalogue name: its top directory is the name
// without ".tar.bz2".
std::string ArchiveFor(const std::string& archiveName, size_t modelBytes = 20000) {
  // 8 is the length of ".tar.bz2": "vits-piper-en_US-a.tar.bz2" has 26 characters, and the first
  // 18 give "vits-piper-en_US-a". The name must end in that suffix, since nothing checks it here.
  const std::string top = archiveName.substr(0, archiveName.size() - 8);
  // The model carries the name of its directory, so after an installation the tests can look for
  // vits-piper-en_US-a\vits-piper-en_US-a.onnx.
  return NoiseVoiceArchive(top, top + ".onnx", modelBytes);
}

Json::Value Asset(const std::string& name, uint64_t size) {
  Json::Value asset;
  asset["name"] = name;
  asset["size"] = Json::UInt64(size);
  asset["browser_download_url"] = "https://github.com" + kReleasePath + name;
  return asset;
}

class DownloadDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory exists before the dialog opens and starts out empty, which lets a test prove
    // with an empty ListTree that nothing was left behind. The test of a directory that cannot be
    // created passes its own path instead.
    ASSERT_TRUE(MakeDirectories(data_));
    // The log is shared by the whole program; clearing it here leaves each test of this fixture
    // with the lines logged since its own start.
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.clear();
  }

  // The listing and, for each voice, a route serving a real archive.
  void Serve(const std::vector<ServedVoice>& voices, Json::Value extraRoutes = Json::Value()) {
    Json::Value listing;
    listing["tag_name"] = "tts-models";
    listing["assets"] = Json::Value(Json::arrayValue);
    // The default argument is a null value, which stands for no routes of the caller's own; the
    // routes then start as an empty object.
    Json::Value routes = extraRoutes.isNull() ? Json::Value(Json::objectValue) : extraRoutes;
    for (const ServedVoice& voice : voices) {
      listing["assets"].append(Asset(voice.name, voice.size));
      const std::string path = kReleasePath + voice.name;
      // A route the caller supplied wins: the voice is still listed, since its asset was added
      // above, but no archive is written for it. This is how tests serve a slow download, a 404 or
      // prepared contents.
      if (routes.isMember(path)) continue;
      ASSERT_TRUE(WriteTextFile(LocalServers::StateDir() + L"\\" + Utf8ToWide(voice.name),
                                ArchiveFor(voice.name)));
      // The route names the file just as it was written into the servers' state directory above.
      routes[path]["file"] = voice.name;
    }
    // One asset that the catalogue drops.
    listing["assets"].append(Asset("vits-hostile-fp16.tar.bz2", 1));
    Json::StreamWriterBuilder writer;
    routes["/repos/k2-fsa/sherpa-onnx/releases/tags/tts-models"]["text"] =
        Json::writeString(writer, listing);
    // Done last, when the files the routes refer to have been written.
    ASSERT_TRUE(LocalServers::SetRoutes(routes));
  }

  // One voice whose download takes long: 3 MB in pieces of 64 KiB, one per
  // tenth of a second.
  void ServeSlowVoice() {
    // 3 << 20 is 3,145,728 bytes, which makes 48 pieces of 65,536 and so nearly five seconds of
    // download. The tests that use it cancel or close the dialog within that time. As the route is
    // supplied here, Serve writes no archive for it.
    Json::Value routes;
    Json::Value& route = routes[kReleasePath + "vits-piper-en_US-slow.tar.bz2"];
    route["generate"] = 3 << 20;
    route["mode"] = "slow";
    route["delay"] = 0.1;
    Serve({{"vits-piper-en_US-slow.tar.bz2", 3 << 20}}, routes);
  }

  // Returns a copy made under the lock, so the caller can search it without holding the mutex.
  std::vector<std::string> Log() const {
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_log;
  }

  // The expected first filter is worked out from the locale of the machine the test runs on,
  // through the same function from the program's sources, so the test does not depend on one
  // language setting.
  static std::wstring LocaleFilter() {
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
    return FilterFromLocaleName(locale);
  }

  // Common steps.
  static Step WaitForList(DialogScript& s) {
    // A step that returns false is tried again later, so this one waits. It asks for an idle
    // dialog as well as the status text, because the next step may press a button that needs the
    // fetch to be over.
    return {"the list", [&s] {
              return s.Status().find(L"voices available") != std::wstring::npos && s.Idle();
            }};
  }
  static Step ShowAll(DialogScript& s) {
    // The dialog opens with a filter taken from the user's locale, which could hide the en_US
    // voices a test wants to select. Tests that select lines therefore run this step first.
    return {"an empty filter", [&s] {
              s.SetFilter(L"");
              return true;
            }};
  }
  static Step WaitIdle(DialogScript& s, const std::wstring& status) {
    // The status is captured by value because the step runs long after this function has returned;
    // the script is captured by reference and must outlive its steps.
    return {"idle with status " + WideToUtf8(status),
            [&s, status] { return s.Idle() && s.Status() == status; }};
  }
  // Selects the lines containing each part and presses "Download selected".
  static Step Download(DialogScript& s, std::vector<std::wstring> parts) {
    // The parts are matched against the text of the lines, where the name is followed by blanks. A
    // blank at the end of a part therefore ends the name: "en_US-a " does not match a voice whose
    // name goes on after the "a".
    return {"download", [&s, parts] {
              for (const std::wstring& part : parts) s.Select(part);
              s.Press(IDC_DOWNLOAD_SELECTED);
              return true;
            }};
  }
  // Presses "Install from file...", then types the path into the file
  // dialog and presses its OK button.
  static Step InstallFromFile(DialogScript& s, const std::wstring& path,
                              bool* fileDialogSeen = nullptr) {
    // The step is called again until it returns true, so it has to remember between calls that the
    // button was already pressed. The flag is shared because copies of the step must see the same
    // value.
    auto pressed = std::make_shared<bool>(false);
    return {"install from file", [&s, path, fileDialogSeen, pressed] {
              if (!*pressed) {
                s.Press(IDC_DOWNLOAD_FROM_FILE);
                *pressed = true;
                // The file dialog does not exist yet, so the step asks to be called again and
                // looks for it from then on.
                return false;
              }
              HWND box = s.FileDialog();
              if (box == nullptr) return false;
              if (fileDialogSeen != nullptr) *fileDialogSeen = true;
              // The file name field is a combo box with the id cmb13 in the usual form of the
              // dialog; where that is absent, the plain edit field edt1 takes the path.
              HWND name = GetDlgItem(box, cmb13);
              if (name == nullptr) name = GetDlgItem(box, edt1);
              SetWindowTextW(name, path.c_str());
              // Posted rather than sent: the step runs inside the file dialog's own message loop,
              // and this way it returns before the dialog handles OK and ends that loop.
              PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                           reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
              return true;
            }};
  }
  static Step Close(DialogScript& s) {
    // Ends the dialog only when it is idle. While a job runs, the same command cancels the job and
    // leaves the dialog open, so tests wait for the job's result before this step.
    return {"close", [&s] {
              s.SendCancel();
              return true;
            }};
  }

  // Must stay declared before data_, which is initialised from it; members are initialised in the
  // order of their declaration.
  ScratchDir scratch_{L"parlix-dialog"};
  const std::wstring data_ = scratch_ / L"Parlix";
};

// ---- The list --------------------------------------------------------------------

TEST_F(DownloadDialogTest, ListsVoicesWithSizesMarksAndFilters) {
  // The sizes lie around the rounding limits of a megabyte of 1,048,576 bytes: 63,176,704 is 60.25
  // MB and shows as 60, 524,287 is just under a half and shows as 0, 524,288 is exactly a half and
  // shows as 1.
  Serve({{"vits-piper-en_US-amy-low.tar.bz2", 63176704},
         {"vits-piper-en_US-amy-low-int8.tar.bz2", 524287},
         {"vits-piper-de_DE-thorsten.tar.bz2", 524288},
         {"kokoro-multi-lang-v1_0.tar.bz2", 0},
         {"vits-piper-en_US-installed.tar.bz2", 1048576}});
  // An empty directory with the voice's name is enough for the [installed] mark.
  ASSERT_TRUE(MakeDirectories(data_ + L"\\vits-piper-en_US-installed"));
  std::wstring initialFilter;
  std::vector<std::wstring> initialLines, all, english, int8, int8Only;
  bool downloadEnabled = false, refreshEnabled = false;
  std::wstring closeText, hint;
  // Starts at -1, so that a step that did not run cannot pass for the expected 0.
  int selectedAfterFilter = -1, selectedAfterToggle = -1;
  DialogScript s;
  s.SetSteps({
      WaitForList(s),
      {"read the first list", [&] {
         // Has to be read before ShowAll empties the filter box.
         initialFilter = WindowText(s.Item(IDC_DOWNLOAD_FILTER));
         initialLines = s.Lines();
         downloadEnabled = s.Enabled(IDC_DOWNLOAD_SELECTED);
         refreshEnabled = s.Enabled(IDC_DOWNLOAD_REFRESH);
         closeText = s.CancelText();
         return true;
       }},
      ShowAll(s),
      {"read all", [&] {
         all = s.Lines();
         s.SetFilter(L"  EN_us\t");  // trimmed and compared without case
         // Read in the same step, so the list must have been filled again by the time SetFilter
         // returns.
         english = s.Lines();
         return true;
       }},
      {"select, then filter", [&] {
         // The blank after the name picks the full model and leaves out "amy-low-int8". The line
         // also matches the next filter, so a selection count of 0 afterwards comes from the
         // refill and not from the line having gone.
         s.Select(L"amy-low ");
         s.SetFilter(L"en_US");
         selectedAfterFilter = s.SelectedCount();
         s.Select(L"amy");
         // The click is only queued here. The next step therefore waits for the check mark before
         // it reads the list.
         PostMessageW(s.Item(IDC_DOWNLOAD_INT8), BM_CLICK, 0, 0);
         return true;
       }},
      {"int8 only", [&] {
         if (IsDlgButtonChecked(s.dialog(), IDC_DOWNLOAD_INT8) != BST_CHECKED) return false;
         selectedAfterToggle = s.SelectedCount();
         int8 = s.Lines();
         s.SetFilter(L"");
         int8Only = s.Lines();
         return true;
       }},
      {"download with nothing selected", [&] {
         // Nothing is selected at this point, because the last SetFilter filled the list again.
         // The dialog answers with a hint on the status line and opens no message box.
         s.Press(IDC_DOWNLOAD_SELECTED);
         return true;
       }},
      {"the hint", [&] {
         if (!s.StatusStartsWith(L"Select")) return false;
         hint = s.Status();
         return s.Idle();
       }},
      Close(s),
  });
  const std::vector<std::wstring> installed = s.Run(g_resources, data_);

  EXPECT_EQ(s.problems, std::vector<std::string>());
  EXPECT_TRUE(installed.empty());
  EXPECT_EQ(initialFilter, LocaleFilter());
  EXPECT_TRUE(downloadEnabled);
  EXPECT_TRUE(refreshEnabled);
  EXPECT_EQ(closeText, L"Close");
  EXPECT_TRUE(s.SawStatus(L"Getting list of voices from GitHub..."));
  // The listing holds six assets, the five voices above and the one Serve adds, so a count of five
  // shows that the added one was dropped.
  EXPECT_TRUE(s.SawStatus(L"5 voices available"));
  // Sorted by name; sizes in whole MB rounded half up; installed marked.
  // ("-int8.tar.bz2" sorts before ".tar.bz2": '-' is below '.')
  const std::vector<std::wstring> expectedAll = {
      L"kokoro-multi-lang-v1_0   (0 MB)",
      L"vits-piper-de_DE-thorsten   (1 MB)",
      L"vits-piper-en_US-amy-low-int8   (0 MB)",
      L"vits-piper-en_US-amy-low   (60 MB)",
      L"vits-piper-en_US-installed   (1 MB)   [installed]",
  };
  EXPECT_EQ(all, expectedAll);
  // Which lines show at first depends on the machine's locale, so the expectation is computed: an
  // initial filter of "en_US" would give the last three lines, an empty one all five.
  std::vector<std::wstring> expectedInitial;
  for (const std::wstring& line : expectedAll) {
    if (initialFilter.empty() || LowerCase(line).find(LowerCase(initialFilter)) != std::wstring::npos) {
      expectedInitial.push_back(line);
    }
  }
  EXPECT_EQ(initialLines, expectedInitial);
  EXPECT_EQ(english, (std::vector<std::wstring>{expectedAll[2], expectedAll[3], expectedAll[4]}));
  EXPECT_EQ(selectedAfterFilter, 0);  // a refill clears the selection
  EXPECT_EQ(selectedAfterToggle, 0);
  // The first list was read with the en_US filter still set, the second with an empty one. Both
  // hold the same line because only one of the five voices is an int8 variant.
  EXPECT_EQ(int8, (std::vector<std::wstring>{expectedAll[2]}));
  EXPECT_EQ(int8Only, (std::vector<std::wstring>{expectedAll[2]}));
  EXPECT_EQ(hint, L"Select voice(s) to download (Ctrl / Shift + click: more voices)");
  EXPECT_TRUE(s.messageBoxes.empty());
}

TEST_F(DownloadDialogTest, FailedRefreshKeepsTheList) {
  Serve({{"vits-piper-en_US-a.tar.bz2", 1}, {"vits-piper-en_US-b.tar.bz2", 2}});
  std::vector<std::wstring> before, after;
  DialogScript s;
  s.SetSteps({
      WaitForList(s),
      ShowAll(s),
      {"refresh against a rate limit", [&] {
         // Taken with the filter emptied, which then stays empty, so the two lists can be compared
         // directly. The new route must be in place before the refresh is pressed.
         before = s.Lines();
         Json::Value routes;
         routes["/repos/k2-fsa/sherpa-onnx/releases/tags/tts-models"]["text"] = "{}";
         routes["/repos/k2-fsa/sherpa-onnx/releases/tags/tts-models"]["status"] = 403;
         LocalServers::SetRoutes(routes);
         s.Press(IDC_DOWNLOAD_REFRESH);
         return true;
       }},
      {"the failure", [&] {
         // The text alone is not enough: the lines are read once the dialog is idle again, when
         // the failed refresh can no longer change them.
         if (!s.StatusStartsWith(L"Failed") || !s.Idle()) return false;
         after = s.Lines();
         return true;
       }},
      Close(s),
  });
  s.Run(g_resources, data_);
  EXPECT_EQ(s.problems, std::vector<std::string>());
  EXPECT_EQ(s.statuses.back(),
            L"Failed to get list of voices: HTTP status 403 (GitHub API rate limit? try again later)");
  EXPECT_EQ(before.size(), 2u);
  EXPECT_EQ(after, before);
}

TEST_F(DownloadDialogTest, ListThatCannotBeFetched) {
  Json::Value routes;
  // Valid JSON but an array instead of the object with its assets, so the reply parses and is
  // refused for its shape.
  routes["/repos/k2-fsa/sherpa-onnx/releases/tags/tts-models"]["text"] = "[]";
  ASSERT_TRUE(LocalServers::SetRoutes(routes));
  // Starts as true, so the check for a disabled button passes only if the step really read the
  // button.
  bool downloadEnabled = true;
  DialogScript s;
  s.SetSteps({
      {"the failure", [&] {
         if (!s.StatusStartsWith(L"Failed") || !s.Idle()) return false;
         downloadEnabled = s.Enabled(IDC_DOWNLOAD_SELECTED);
         return true;
       }},
      Close(s),
  });
  s.Run(g_resources, data_);
  EXPECT_EQ(s.problems, std::vector<std::string>());
  EXPECT_EQ(s.statuses.back(), L"Failed to get list of voices: unexpected reply from GitHub API");
  EXPECT_FALSE(downloadEnabled);  // nothing to download
}

TEST_F(DownloadDialogTest, DataDirectoryThatCannotBeCreated) {
  Serve({{"vits-piper-en_US-a.tar.bz2", 1}});
  // Drops the requests of earlier tests, so that an empty list at the end speaks for this dialog
  // alone.
  LocalServers::ClearRequests();
  // The parents are missing as well, and the dialog does not create them, so making the directory
  // fails.
  const std::wstring unreachable = scratch_ / L"missing\\parent\\Parlix";
  DialogScript s;
  s.SetSteps({
      {"the status", [&] { return s.StatusStartsWith(L"Cannot") && s.Idle(); }},
      Close(s),
  });
  s.Run(g_resources, unreachable);
  EXPECT_EQ(s.problems, std::vector<std::string>());
  EXPECT_EQ(s.statuses.back(), L"Cannot create directory " + unreachable);
  EXPECT_TRUE(LocalServers::Requests().empty());  // the list fetch never started
}

// ---- Downloads -----------------------------------------------------------------

TEST_F(DownloadDialogTest, DownloadsTheSelectedVoicesOneAfterAnother) {
  Json::Value slow;
  const std::string slowPath = kReleasePath + "vits-piper-en_US-b.tar.bz2";
  // A larger model, sent in pieces of 16,384 bytes a tenth of a second apart, makes the second
  // download last long enough for the script's timer to see a progress between 0 and 100. The file
  // has its own name because the route is supplied here and Serve then writes none for this voice.
  ASSERT_TRUE(WriteTextFile(LocalServers::StateDir() + L"\\slow-b",
                            ArchiveFor("vits-piper-en_US-b.tar.bz2", 300000)));
  slow[slowPath]["file"] = "slow-b";
  slow[slowPath]["mode"] = "slow";
  slow[slowPath]["chunk"] = 16384;
  slow[slowPath]["delay"] = 0.1;
  Serve({{"vits-piper-en_US-a.tar.bz2", 1}, {"vits-piper-en_US-b.tar.bz2", 2},
         {"vits-piper-en_US-c.tar.bz2", 3}},
        slow);
  std::vector<std::wstring> finalLines;
  DialogScript s;
  s.SetSteps({
      WaitForList(s),
      ShowAll(s),
      Download(s, {L"en_US-a ", L"en_US-b "}),
      {"done", [&] { return s.Idle() && s.StatusStartsWith(L"Installed: "); }},
      {"the marks", [&] {
         // No refresh is pressed in between: the finished job itself has to bring the marks up to
         // date.
         finalLines = s.Lines();
         return true;
       }},
      Close(s),
  });
  const std::vector<std::wstring> installed = s.Run(g_resources, data_);

  EXPECT_EQ(s.problems, std::vector<std::string>());
  // Run returns the full paths of the installed directories in the order of installation; the
  // third voice was not selected and must not appear.
  EXPECT_EQ(installed, (std::vector<std::wstring>{data_ + L"\\vits-piper-en_US-a",
                                                  data_ + L"\\vits-piper-en_US-b"}));
  EXPECT_EQ(s.statuses.back(), L"Installed: vits-piper-en_US-a, vits-piper-en_US-b (added to voice list)");
  EXPECT_TRUE(s.SawStatus(L"(2/2) Downloading vits-piper-en_US-b.tar.bz2... "));
  EXPECT_TRUE(std::any_of(s.progressSeen.begin(), s.progressSeen.end(),
                          [](int p) { return p > 0 && p < 100; }));
  // The bar goes back to zero when the job is over.
  EXPECT_EQ(s.progressSeen.back(), 0);
  EXPECT_EQ(finalLines, (std::vector<std::wstring>{
                            L"vits-piper-en_US-a   (0 MB)   [installed]",
                            L"vits-piper-en_US-b   (0 MB)   [installed]",
                            L"vits-piper-en_US-c   (0 MB)"}));
  EXPECT_TRUE(FileExists(data_ + L"\\vits-piper-en_US-a\\vits-piper-en_US-a.onnx"));
  EXPECT_TRUE(FileExists(data_ + L"\\vits-piper-en_US-b\\tokens.txt"));
  // Nothing else is left in the data directory: no .part files, no
  // temporary folders.
  EXPECT_EQ(ListTree(data_).size(), 6u);
  EXPECT_TRUE(s.messageBoxes.empty());
  const std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Parlix: Voice installed: " + WideToUtf8(data_) + "\\vits-piper-en_US-a\n"),
            log.end());
}

TEST_F(DownloadDialogTest, AFailedVoiceDoesNotStopTheNext) {
  Json::Value missing;
  // This route takes the place of the archive for the first voice, so the failure comes before the
  // voice that can be installed.
  missing[kReleasePath + "vits-piper-en_US-a.tar.bz2"]["text"] = "gone";
  missing[kReleasePath + "vits-piper-en_US-a.tar.bz2"]["status"] = 404;
  Serve({{"vits-piper-en_US-a.tar.bz2", 1}, {"vits-piper-en_US-b.tar.bz2", 2}}, missing);
  DialogScript s;
  s.SetSteps({
      WaitForList(s),
      ShowAll(s),
      {"select both by a double click", [&] {
         // The common beginning of the names selects both lines. The message below is the one a
         // list box sends its parent on a double click: the control id in the low word, the
         // notification in the high word and the window handle in the last parameter. It must
         // start the download as the button does.
         s.Select(L"vits-piper-en_US-");
         PostMessageW(s.dialog(), WM_COMMAND, MAKEWPARAM(IDC_DOWNLOAD_LIST, LBN_DBLCLK),
                      reinterpret_cast<LPARAM>(s.Item(IDC_DOWNLOAD_LIST)));
         return true;
       }},
      {"done", [&] { return s.Idle() && s.StatusStartsWith(L"Installed: ") && !s.messageBoxes.empty(); }},
      Close(s),
  });
  const std::vector<std::wstring> installed = s.Run(g_resources, data_);
  EXPECT_EQ(s.problems, std::vector<std::string>());
  // The failure is shown in a box of its own, while the final status names only the voice that was
  // installed.
  EXPECT_EQ(s.messageBoxes, (std::vector<std::wstring>{L"vits-piper-en_US-a.tar.bz2: HTTP status 404"}));
  EXPECT_EQ(installed, (std::vector<std::wstring>{data_ + L"\\vits-piper-en_US-b"}));
  EXPECT_EQ(s.statuses.back(), L"Installed: vits-piper-en_US-b (added to voice list)");
  const std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Parlix: Voice installation failed: vits-piper-en_US-a.tar.bz2: HTTP status 404\n"),
            log.end());
  EXPECT_FALSE(FileExists(data_ + L"\\vits-piper-en_US-a.tar.bz2.part"));
}


TEST_F(DownloadDialogTest, CancelOnceStopsTheJobAndKeepsTheDialog) {
  ServeSlowVoice();
  std::wstring afterPress;
  bool partExisted = false;
  DialogScript s;
  s.SetSteps({
      WaitForList(s),
      ShowAll(s),
      Download(s, {L"slow"}),
      {"progress, then cancel", [&] {
         // A progress above zero means that data has arrived, so the .part file must exist when it
         // is looked for. Without this wait the later check that the file is gone could pass with
         // no file ever written.
         if (!s.StatusStartsWith(L"(1/1) Downloading ") || s.Progress() == 0) return false;
         partExisted = FileExists(data_ + L"\\vits-piper-en_US-slow.tar.bz2.part");
         s.SendCancel();
         // Read in the same step, so the dialog has to show the new status before the cancel
         // command returns.
         afterPress = s.Status();
         return true;
       }},
      WaitIdle(s, L"Cancelled"),
      Close(s),
  });
  const std::vector<std::wstring> installed = s.Run(g_resources, data_);
  EXPECT_EQ(s.problems, std::vector<std::string>());
  EXPECT_EQ(afterPress, L"Cancelling...");
  EXPECT_TRUE(partExisted);
  EXPECT_FALSE(FileExists(data_ + L"\\vits-piper-en_US-slow.tar.bz2.part"));
  EXPECT_TRUE(installed.empty());
  EXPECT_TRUE(s.messageBoxes.empty());  // a cancelled archive is no failure
  EXPECT_TRUE(ListTree(data_).empty());
}

TEST_F(DownloadDialogTest, CancelTwiceClosesTheDialogOnceTheJobHasStopped) {
  ServeSlowVoice();
  std::wstring afterSecond;
  DialogScript s;
  s.SetSteps({
      WaitForList(s),
      ShowAll(s),
      Download(s, {L"slow"}),
      {"cancel twice", [&] {
         if (!s.StatusStartsWith(L"(1/1) Downloading ")) return false;
         // The first cancel stops the job and the second asks for the dialog to close. The dialog
         // stays until the worker has ended, so its status can still be read right after the
         // second one.
         s.SendCancel();
         s.SendCancel();
         afterSecond = s.Status();
         return true;
       }},
      // Nothing more: the dialog must close by itself.
  });
  const std::vector<std::wstring> installed = s.Run(g_resources, data_);
  EXPECT_EQ(s.problems, std::vector<std::string>());
  EXPECT_EQ(afterSecond, L"Cancelling...");
  EXPECT_TRUE(installed.empty());
  EXPECT_FALSE(FileExists(data_ + L"\\vits-piper-en_US-slow.tar.bz2.part"));
  EXPECT_TRUE(s.messageBoxes.empty());
}

TEST_F(DownloadDialogTest, ClosedByOtherMeansWhileDownloading) {
  ServeSlowVoice();
  DialogScript s;
  s.SetSteps({
      WaitForList(s),
      ShowAll(s),
      Download(s, {L"slow"}),
      {"destroy the owner", [&] {
         if (!s.StatusStartsWith(L"(1/1) Downloading ")) return false;
         // Windows destroys an owned window along with its owner, so the dialog goes without its
         // Cancel button being used, and its own teardown has to stop the worker. This must be the
         // last step, as there are no controls left to read.
         DestroyWindow(s.owner());  // takes the dialog with it
         return true;
       }},
  });
  const std::vector<std::wstring> installed = s.Run(g_resources, data_);
  EXPECT_EQ(s.problems, std::vector<std::string>());
  EXPECT_TRUE(installed.empty());
  // The worker was stopped before the call returned and cleaned up after itself.
  EXPECT_FALSE(FileExists(data_ + L"\\vits-piper-en_US-slow.tar.bz2.part"));
  EXPECT_TRUE(ListTree(data_).empty());
}

// ---- Install from file ---------------------------------------------------------

TEST_F(DownloadDialogTest, InstallsFromAFileAndNamesEveryInstallation) {
  Serve({{"vits-piper-en_US-a.tar.bz2", 1}});
  // Lies beside the data directory, not in it, so the file itself does not count among the
  // installed things.
  const std::wstring archive = scratch_ / L"kokoro-local.tar.bz2";
  ASSERT_TRUE(WriteTextFile(archive, ArchiveFor("kokoro-local.tar.bz2")));
  bool fileDialogSeen = false;
  DialogScript s;
  s.SetSteps({
      WaitForList(s),
      InstallFromFile(s, archive, &fileDialogSeen),
      {"installed", [&] { return s.Idle() && s.StatusStartsWith(L"Installed: "); }},
      ShowAll(s),
      Download(s, {L"en_US-a "}),
      {"both named", [&] {
         // The status already starts with "Installed: " from the first installation, so only the
         // second voice's name shows progress. The name also appears while it is downloading,
         // hence the test for an idle dialog.
         return s.Idle() && s.Status().find(L"vits-piper-en_US-a") != std::wstring::npos;
       }},
      Close(s),
  });
  const std::vector<std::wstring> installed = s.Run(g_resources, data_);
  EXPECT_EQ(s.problems, std::vector<std::string>());
  EXPECT_TRUE(fileDialogSeen);
  EXPECT_TRUE(s.SawStatus(L"Installed: kokoro-local (added to voice list)"));
  // Both the status and the returned paths add up over the whole life of the dialog, in the order
  // of installation.
  EXPECT_EQ(s.statuses.back(), L"Installed: kokoro-local, vits-piper-en_US-a (added to voice list)");
  EXPECT_EQ(installed, (std::vector<std::wstring>{data_ + L"\\kokoro-local",
                                                  data_ + L"\\vits-piper-en_US-a"}));
  EXPECT_TRUE(FileExists(archive));  // a chosen file is never deleted
  EXPECT_TRUE(FileExists(data_ + L"\\kokoro-local\\tokens.txt"));
}

TEST_F(DownloadDialogTest, ArchiveFromFileThatFails) {
  Serve({{"vits-piper-en_US-a.tar.bz2", 1}});
  const std::wstring archive = scratch_ / L"broken.tar.bz2";
  // Only the name looks like an archive. The message box is expected to name the file without its
  // directory.
  ASSERT_TRUE(WriteTextFile(archive, "not an archive at all"));
  DialogScript s;
  s.SetSteps({
      WaitForList(s),
      InstallFromFile(s, archive),
      {"the error box", [&] { return s.Idle() && !s.messageBoxes.empty(); }},
      Close(s),
  });
  const std::vector<std::wstring> installed = s.Run(g_resources, data_);
  EXPECT_EQ(s.problems, std::vector<std::string>());
  EXPECT_TRUE(installed.empty());
  EXPECT_EQ(s.messageBoxes,
            (std::vector<std::wstring>{L"broken.tar.bz2: corrupted or truncated archive"}));
  EXPECT_TRUE(FileExists(archive));
  EXPECT_TRUE(ListTree(data_).empty());
}

// ---- A Piper voice in its own form ----------------------------------------------

std::wstring PiperOriginal() {
  // A loose model file instead of an archive. Its installed directory gets the name "vits-piper-"
  // followed by the file name without ".onnx".
  return TestVoicesDir() + L"\\piper-original\\en_US-parlix-orig\\en_US-parlix-orig.onnx";
}

// The release listing's espeak-ng data: the files of a generated voice's.
std::string EspeakArchive() {
  const std::wstring source = TestVoicesDir() + L"\\vits-piper-en_US-parlix-test\\espeak-ng-data";
  TarBuilder tar;
  for (const char* name : {"phontab", "phonindex", "phondata", "intonations", "en_dict",
                           "lang/gmw/en", "lang/gmw/en-US"}) {
    // Entries of a tar archive use forward slashes, Windows paths backslashes: "lang/gmw/en" is
    // read from lang\gmw\en but stored under its first form.
    std::wstring path = source + L"\\" + Utf8ToWide(name);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    std::string bytes;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(ReadFileBytes(path, bytes)) << name;
    tar.File(std::string("espeak-ng-data/") + name, bytes);
  }
  // Two blocks of zeros mark the end of a tar archive.
  return Bzip2(tar.ZeroBlocks(2).bytes());
}

// Compared with the start of a box's text. The error box of the last test begins with the file
// name and so does not match.
constexpr wchar_t kEspeakQuestionStart[] = L"A Piper voice needs espeak-ng data";

TEST_F(DownloadDialogTest, APiperVoiceGetsEspeakDataFromTheListWhenTheUserAgrees) {
  Json::Value routes;
  // Needs a route of its own, because Serve would otherwise build a voice archive under this name.
  routes[kReleasePath + "espeak-ng-data.tar.bz2"] =
      FileRoute("espeak-ng-data.tar.bz2", EspeakArchive());
  Serve({{"vits-piper-en_US-a.tar.bz2", 1}, {"espeak-ng-data.tar.bz2", 1500000}}, routes);
  DialogScript s;
  s.answer = [](const std::wstring& text) {
    // Yes is given only to the espeak-ng question. Another box is closed with OK and then shows up
    // in the comparison of messageBoxes.
    return text.rfind(kEspeakQuestionStart, 0) == 0 ? IDYES : IDOK;
  };
  s.SetSteps({
      WaitForList(s),
      ShowAll(s),
      InstallFromFile(s, PiperOriginal()),
      {"installed", [&] { return s.Idle() && s.StatusStartsWith(L"Installed: "); }},
      Close(s),
  });
  const std::vector<std::wstring> installed = s.Run(g_resources, data_);
  EXPECT_EQ(s.problems, std::vector<std::string>());
  EXPECT_EQ(s.messageBoxes,
            (std::vector<std::wstring>{
                L"A Piper voice needs espeak-ng data, and none of the installed voices has it.\n\n"
                L"Download espeak-ng-data.tar.bz2 (1 MB) from the voice list now and then "
                L"install the voice?"}));
  // The downloaded data directory is not reported as a voice, although it is installed next to the
  // voice and also present inside the voice's own directory.
  EXPECT_EQ(installed, (std::vector<std::wstring>{data_ + L"\\vits-piper-en_US-parlix-orig"}));
  EXPECT_EQ(s.statuses.back(), L"Installed: vits-piper-en_US-parlix-orig (added to voice list)");
  EXPECT_TRUE(FileExists(data_ + L"\\espeak-ng-data\\phontab"));
  EXPECT_TRUE(FileExists(data_ + L"\\vits-piper-en_US-parlix-orig\\espeak-ng-data\\phontab"));
  EXPECT_FALSE(FileExists(data_ + L"\\espeak-ng-data.tar.bz2.part"));
}

TEST_F(DownloadDialogTest, APiperVoiceWithoutEspeakDataInstallsNothingUnlessAsked) {
  // Declined: nothing is downloaded, nothing installed.
  {
    Json::Value routes;
    routes[kReleasePath + "espeak-ng-data.tar.bz2"] =
        FileRoute("espeak-ng-data.tar.bz2", EspeakArchive());
    Serve({{"vits-piper-en_US-a.tar.bz2", 1}, {"espeak-ng-data.tar.bz2", 1500000}}, routes);
    DialogScript s;
    // Answers No to whatever box appears; the checks below make sure that it was the one question.
    s.answer = [](const std::wstring&) { return IDNO; };
    s.SetSteps({
        WaitForList(s),
        InstallFromFile(s, PiperOriginal()),
        {"the question", [&] { return s.Idle() && !s.messageBoxes.empty(); }},
        Close(s),
    });
    EXPECT_TRUE(s.Run(g_resources, data_).empty());
    EXPECT_EQ(s.problems, std::vector<std::string>());
    // Stops the test here if there was no box, since the next line reads the first one.
    ASSERT_EQ(s.messageBoxes.size(), 1u);
    EXPECT_EQ(s.messageBoxes[0].rfind(kEspeakQuestionStart, 0), 0u);
    EXPECT_TRUE(ListTree(data_).empty());
  }
  // A listing without the archive: a clear message instead.
  Serve({{"vits-piper-en_US-a.tar.bz2", 1}});
  // The data directory is still empty from the declined round, so the last check covers both. No
  // answer is set, as this box only reports an error.
  DialogScript s;
  s.SetSteps({
      WaitForList(s),
      InstallFromFile(s, PiperOriginal()),
      {"the error box", [&] { return s.Idle() && !s.messageBoxes.empty(); }},
      Close(s),
  });
  EXPECT_TRUE(s.Run(g_resources, data_).empty());
  EXPECT_EQ(s.problems, std::vector<std::string>());
  EXPECT_EQ(s.messageBoxes,
            (std::vector<std::wstring>{
                L"en_US-parlix-orig.onnx: a Piper voice needs espeak-ng data, and none of the "
                L"installed voices has it. The voice list offers none just now (it may not have "
                L"been fetched): install a voice from the list (or its archive with \"Install "
                L"from file\") first, or refresh the list and try again."}));
  EXPECT_TRUE(ListTree(data_).empty());
}

}  // namespace

// ---- The resource ----------------------------------------------------------------

namespace {

// Reads the template straight from the DLL without opening a window. Positions and sizes are in
// dialog units, which scale with the font, not in pixels.
TEST(DownloadDialogResource, ControlsTextsAndLayout) {
  DialogTemplate dialog;
  ASSERT_TRUE(ReadDialogTemplate(g_resources, IDD_DOWNLOAD, dialog));
  EXPECT_EQ(dialog.caption, L"Download voices");
  EXPECT_EQ(dialog.cx, 330);
  EXPECT_EQ(dialog.cy, 250);
  EXPECT_EQ(dialog.pointSize, 8);
  EXPECT_EQ(dialog.font, L"MS Shell Dlg");
  // Compared as a whole, so an added style bit fails the test just as a missing one does.
  EXPECT_EQ(dialog.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                                             DS_SETFONT | DS_CENTER));
  // SS_LEFT is zero, so the group bit is the only one this contributes.
  const DWORD text = SS_LEFT | WS_GROUP;
  const DWORD button = WS_TABSTOP;
  // Control ids are written as numbers, so renumbering them in resource.h shows up here too.
  // Labels that the program does not address have the id -1.
  ExpectControls(
      dialog,
      {
          Listed(L"Static", -1,
                 L"Voices published by sherpa-onnx project (GitHub: k2-fsa/sherpa-onnx, release "
                 L"\"tts-models\"). Full models (60-110 MB) are recommended; int8 variants are "
                 L"smaller (about 20 MB) but may be several times slower (slower than real time on "
                 L"older CPUs). Check license of the voice (MODEL_CARD file in voice directory).",
                 text, 7, 6, 316, 40),
          Listed(L"Static", -1, L"Filter:", text, 7, 52, 24, 9),
          Listed(L"Edit", 3001, L"", ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 34, 50,
                 110, 12),
          Listed(L"Button", 3002, L"int8 only", button | BS_AUTOCHECKBOX, 152, 51, 60, 10),
          Listed(L"Button", 3003, L"Refresh list", button | BS_PUSHBUTTON, 263, 49, 60, 14),
          Listed(L"ListBox", 3004, L"",
                 WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_EXTENDEDSEL |
                     LBS_NOINTEGRALHEIGHT,
                 7, 67, 316, 117),
          Listed(L"Static", 3005, L"", text | SS_NOPREFIX | SS_ENDELLIPSIS, 7, 189, 316, 9),
          Listed(L"msctls_progress32", 3006, L"", 0, 7, 201, 316, 10),
          Listed(L"Static", -1,
                 L"Without internet access: copy voice directory (extracted archive) to plugin "
                 L"data directory and use \"Fill from model directory\", or install archive "
                 L"(.tar.bz2) with \"Install from file\".",
                 text, 7, 214, 316, 17),
          Listed(L"Button", 3007, L"Install from file...", button | BS_PUSHBUTTON, 7, 232, 80, 14),
          Listed(L"Button", 3010, L"Install from folder...", button | BS_PUSHBUTTON, 91, 232, 80,
                 14),
          Listed(L"Button", 3008, L"Download selected", button | BS_DEFPUSHBUTTON, 175, 232, 80,
                 14),
          Listed(L"Button", IDCANCEL, L"Close", button | BS_PUSHBUTTON, 263, 232, 60, 14),
      });
}

}  // namespace
