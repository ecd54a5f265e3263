// The plug-in's speech engine inside the host: at start the current voice is
// loaded on the worker thread from the data directory's sherpa-onnx DLLs.
#include "PluginFixture.h"
#include "UiDriver.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

using testing_support::PluginInstall;

namespace {

std::string Utf8(const std::wstring& text) { return hostsim::ToUtf8(text); }

// The first generated test voice whose directory name starts with `prefix`.
std::wstring FindTestVoice(const std::wstring& prefix) {
  // Whatever order the directory listing gives decides which voice wins if several share the
  // prefix. Plain files are passed over, and rfind with position 0 matches at the start of the
  // name alone.
  for (const WIN32_FIND_DATAW& entry : testing_support::ListDirectory(testing_support::TestVoicesDir())) {
    const std::wstring name = entry.cFileName;
    if (testing_support::IsDirectory(entry) && name.rfind(prefix, 0) == 0) return name;
  }
  // An empty name means no match. Callers must assert on it before building paths, because an
  // empty name would make the copy take the whole directory of test voices.
  return std::wstring();
}

// Gives the index of the first line that begins with `start`, or lines.size() if none does. That
// value lies past the end, so a result must be checked before it is used as an index.
size_t Position(const std::vector<std::string>& lines, const std::string& start) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(start, 0) == 0) return i;
  }
  return lines.size();
}

TEST(VoiceLoad, TheInstalledVoiceLoadsOnTheWorkerAtStart) {
  const std::wstring voice = FindTestVoice(L"vits-piper-en_US-parlix-test");
  ASSERT_FALSE(voice.empty()) << "no generated Piper test voice";
  PluginInstall install;
  install.host.SetProfileDirectory(install.profileDir);
  ASSERT_TRUE(testing_support::MakeDirectories(install.dataDir));
  install.InstallLibrary();
  ASSERT_TRUE(testing_support::CopyTree(testing_support::TestVoicesDir() + L"\\" + voice,
                                        install.dataDir + L"\\" + voice));
  // The library and the voice are already in place here, because the plug-in looks for both once
  // the host starts it.
  install.Attach();
  ASSERT_EQ(install.host.Start(), 0);
  // The load runs on the worker while Start() has long returned, so the test has to wait for its
  // log line before stopping; three minutes leave room for a slow machine.
  ASSERT_TRUE(install.host.WaitForLog(" loaded in ", 180000)) << install.host.LogText();
  ASSERT_EQ(install.host.Stop(), 0);

  const std::vector<std::string> lines = install.host.LogLines();
  const std::string library = Utf8(install.dataDir + L"\\sherpa-onnx-c-api.dll");
  const size_t found = Position(lines, "Parlix: Found 1 installed voice(s)");
  const size_t started = Position(lines, "Parlix: Started, data directory: ");
  // The line break at the end belongs to the search text: it makes the version end there, so that
  // 1.13.80 would not match.
  const size_t loaded = Position(lines, "Parlix: Loaded " + library + ", version 1.13.8\n");
  const size_t model = Position(lines, "Parlix: Model " + Utf8(install.dataDir + L"\\" + voice));
  const size_t stopped = Position(lines, "Parlix: Stopped");
  // Nothing is asserted between `started` and `loaded`: they are logged by different threads, so
  // either may come first.
  EXPECT_LT(found, started);
  EXPECT_LT(loaded, model);
  EXPECT_LT(model, stopped);
  ASSERT_LT(model, lines.size()) << install.host.LogText();
  EXPECT_NE(lines[model].find(" loaded in "), std::string::npos);
  EXPECT_NE(lines[model].find(" ms, sample rate "), std::string::npos);
  // Stopped must be the very last line. Had it not been logged, Position() would give lines.size()
  // and this would fail as well.
  EXPECT_EQ(stopped, lines.size() - 1);
  // Log lines of the load came from the worker thread, not the host's.
  const std::vector<DWORD> threads = install.host.LogThreads();
  // LogThreads() runs parallel to LogLines(), so an index found in the lines also names the thread
  // that logged that line.
  EXPECT_NE(threads[model], GetCurrentThreadId());
  EXPECT_EQ(threads[started], GetCurrentThreadId());
}

TEST(VoiceLoad, ALoadFailureIsLoggedAndTheHostKeepsRunning) {
  const std::wstring voice = FindTestVoice(L"vits-piper-en_US-parlix-test");
  ASSERT_FALSE(voice.empty()) << "no generated Piper test voice";
  PluginInstall install;
  install.host.SetProfileDirectory(install.profileDir);
  // A voice but no library in the data directory.
  ASSERT_TRUE(testing_support::CopyTree(testing_support::TestVoicesDir() + L"\\" + voice,
                                        install.dataDir + L"\\" + voice));
  install.Attach();
  ASSERT_EQ(install.host.Start(), 0);
  // The whole line is expected, with the full path of the missing DLL, so the log tells the user
  // where the library has to go.
  const std::string expected =
      "Parlix: sherpa-onnx library not found: " +
      Utf8(install.dataDir + L"\\sherpa-onnx-c-api.dll") + "\n";
  EXPECT_TRUE(install.host.WaitForLog(expected, 60000)) << install.host.LogText();
  // A failed load must not spoil the shutdown: Stop() still returns 0 and its line is still the
  // last one.
  ASSERT_EQ(install.host.Stop(), 0);
  EXPECT_EQ(install.host.LogLines().back(), "Parlix: Stopped\n");
}

// A model the library would end the process on (here: one without its
// sample rate) is refused before it gets there: the text goes to the status
// line and the log, and the host, which runs in this test program, lives on
// to stop the plug-in.
TEST(VoiceLoad, AModelTheLibraryWouldExitOnIsRefusedAndTheHostLivesOn) {
  const std::wstring good = FindTestVoice(L"vits-piper-en_US-parlix-test");
  ASSERT_FALSE(good.empty()) << "no generated Piper test voice";
  PluginInstall install;
  install.host.SetProfileDirectory(install.profileDir);
  ASSERT_TRUE(testing_support::MakeDirectories(install.dataDir));
  install.InstallLibrary();
  const std::wstring voice = install.dataDir + L"\\vits-piper-en_US-broken";
  const std::wstring broken = testing_support::TestVoicesDir() + L"\\broken\\piper-no-sample_rate";
  ASSERT_TRUE(testing_support::CopyTree(testing_support::TestVoicesDir() + L"\\" + good +
                                            L"\\espeak-ng-data",
                                        voice + L"\\espeak-ng-data"));
  ASSERT_TRUE(CopyFileW((broken + L"\\model.onnx").c_str(), (voice + L"\\en_US-broken.onnx").c_str(),
                        FALSE));
  ASSERT_TRUE(CopyFileW((broken + L"\\tokens.txt").c_str(), (voice + L"\\tokens.txt").c_str(),
                        FALSE));
  install.Attach();
  ASSERT_EQ(install.host.Start(), 0);
  const std::string error = "model " + Utf8(voice + L"\\en_US-broken.onnx") +
                            " lacks the metadata 'sample_rate' that a Piper voice needs";
  const bool logged = install.host.WaitForLog("Parlix: " + error + "\n", 180000);
  HWND window = hostsim::FindProcessWindow(hostsim::parlix_ui::kMainWindowClass);
  std::wstring status;
  install.host.WaitUntil(
      [&] {
        status = hostsim::ControlText(window, IDC_STATUS_LABEL);
        return status.rfind(L"Error: ", 0) == 0;
      },
      60000);
  ASSERT_EQ(install.host.Stop(), 0);
  EXPECT_TRUE(logged) << install.host.LogText();
  EXPECT_EQ(status, L"Error: " + hostsim::ToWide(error));
  EXPECT_EQ(install.host.LogLines().back(), "Parlix: Stopped\n");
}

}  // namespace
