// Start and stop inside the host: paths, log lines and their order, the
// silence file, repeated calls.
#include "DialogDriver.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

using testing_support::PluginInstall;

namespace {

std::string Utf8(const std::wstring& text) { return hostsim::ToUtf8(text); }

// Builds the exact start line the tests expect. It ends with a newline because the log is compared
// as whole lines.
std::string StartedLine(const std::wstring& dataDir, const std::wstring& configPath) {
  return "Parlix: Started, data directory: " + Utf8(dataDir) + ", config: " + Utf8(configPath) +
         "\n";
}

// The log is compared as a complete list, so an extra, missing or reordered line fails the test.
// The profile directory is given with a backslash, slash and backslash at its end, yet the
// expected config path has a single backslash before Parlix.cfg.
TEST(Lifecycle, StartAndStopLogInOrder) {
  PluginInstall install;
  // Trailing separators of the profile directory are dropped.
  install.host.SetProfileDirectory(install.profileDir + L"\\/\\");
  install.Attach();
  ASSERT_EQ(install.host.Start(), 0);
  ASSERT_EQ(install.host.Stop(), 0);
  const std::vector<std::string> expected = {
      "Parlix: Config file not found, using defaults\n",
      StartedLine(install.dataDir, install.profileDir + L"\\Parlix.cfg"),
      "Parlix: Stopped\n",
  };
  EXPECT_EQ(install.host.LogLines(), expected);
  EXPECT_EQ(install.host.Requests().front().method, "GetAppInfo");
  EXPECT_EQ(install.host.Requests().front().params, "{}");
}

// No profile directory is set on the host here. Start must still return 0: it logs that speech
// cannot reach calls and that the silence file was not written, then puts both the config file and
// the data directory next to the DLL.
TEST(Lifecycle, WithoutProfileDirectoryTheSettingsLiveBesideTheDll) {
  struct Case {
    const wchar_t* dllName;
    const wchar_t* configName;
    const wchar_t* dataName;
  };
  // Both names derive from the DLL's file name with only its last extension removed. For example,
  // my.voice.dll becomes my.voice, which gives my.voice.cfg and the data directory my.voice.
  const Case cases[] = {
      {L"Parlix.dll", L"Parlix.cfg", L"Parlix"},
      {L"Parlix", L"Parlix.cfg", L"Parlix"},  // no extension: ".cfg" appended
      {L"my.voice.dll", L"my.voice.cfg", L"my.voice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.dllName));
    // A new install for each case keeps one case's log lines, and the settings saved at its stop,
    // out of the next. A config file left behind would remove the "not found" line expected first.
    PluginInstall install(c.dllName);
    install.Attach();
    ASSERT_EQ(install.host.Start(), 0);
    ASSERT_EQ(install.host.Stop(), 0);
    const std::vector<std::string> expected = {
        "Parlix: Config file not found, using defaults\n",
        "Parlix: Cannot get Vrel profile directory - speech cannot be played into calls\n",
        "Parlix: Failed to write silence WAV file to profile directory\n",
        StartedLine(install.pluginDir + L"\\" + c.dataName,
                    install.pluginDir + L"\\" + c.configName),
        "Parlix: Stopped\n",
    };
    EXPECT_EQ(install.host.LogLines(), expected);
  }
}

TEST(Lifecycle, WritesTheSilenceFileIntoTheProfileDirectory) {
  PluginInstall install;
  install.host.SetProfileDirectory(install.profileDir);
  install.Attach();
  const std::wstring silence = install.profileDir + L"\\Parlix_silence.wav";
  ASSERT_TRUE(testing_support::WriteTextFile(silence, "an older, longer file to be replaced"));
  ASSERT_EQ(install.host.Start(), 0);
  std::string bytes;
  ASSERT_TRUE(testing_support::ReadFileBytes(silence, bytes));
  // 6444 bytes are a 44-byte WAV header and 6400 bytes of samples. This has to be an ASSERT, since
  // the copies below read header bytes up to offset 43.
  ASSERT_EQ(bytes.size(), 6444u);
  EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
  uint32_t sampleRate = 0;
  uint32_t dataSize = 0;
  // In a plain 44-byte WAV header the sample rate is at offset 24 and the data size at offset 40,
  // both little-endian as on Windows, so the bytes can be copied straight into integers.
  std::memcpy(&sampleRate, bytes.data() + 24, 4);
  std::memcpy(&dataSize, bytes.data() + 40, 4);
  EXPECT_EQ(sampleRate, 16000u);
  EXPECT_EQ(dataSize, 6400u);
  EXPECT_EQ(bytes.find_first_not_of('\0', 44), std::string::npos) << "silence must be zeros";
  ASSERT_EQ(install.host.Stop(), 0);
}

// A second Start or Stop must still return 0 but do nothing visible: no new log line, no new host
// request and no second "Stopped" line.
TEST(Lifecycle, RepeatedStartAndStopAreHarmless) {
  PluginInstall install;
  install.host.SetProfileDirectory(install.profileDir);
  install.Attach();
  ASSERT_EQ(install.host.Start(), 0);
  const size_t linesAfterStart = install.host.LogLines().size();
  const size_t requestsAfterStart = install.host.Requests().size();
  EXPECT_EQ(install.host.Start(), 0);
  EXPECT_EQ(install.host.LogLines().size(), linesAfterStart);
  EXPECT_EQ(install.host.Requests().size(), requestsAfterStart);
  EXPECT_EQ(install.host.Stop(), 0);
  EXPECT_EQ(install.host.Stop(), 0);
  int stopped = 0;
  // The comparison adds 1 for a matching line and 0 for others.
  for (const std::string& line : install.host.LogLines()) stopped += line == "Parlix: Stopped\n";
  EXPECT_EQ(stopped, 1);
  // A second run resolves everything anew.
  install.host.ClearRecords();
  ASSERT_EQ(install.host.Start(), 0);
  // The records were cleared, so this one request belongs to the second run: paths are asked for
  // again and not kept from the first.
  EXPECT_EQ(install.host.RequestsFor("GetAppInfo").size(), 1u);
  ASSERT_EQ(install.host.Stop(), 0);
}

TEST(Lifecycle, ClassesLeftRegisteredDoNotPreventStart) {
  PluginInstall install;
  install.host.SetProfileDirectory(install.profileDir);
  install.Attach();
  // As after a stop that never ran: the classes exist under the DLL's instance.
  HMODULE module = GetModuleHandleW(install.dllPath.c_str());
  ASSERT_NE(module, nullptr);
  for (const wchar_t* name : {L"Vrel_Parlix_msg", L"Vrel_Parlix_ui"}) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    // Windows identifies a window class by name and module instance together. Registering under
    // the DLL's own instance is what makes the plug-in's later registration meet an existing
    // class; under the test program's instance there would be no clash.
    windowClass.hInstance = module;
    windowClass.lpszClassName = name;
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
  }
  EXPECT_EQ(install.host.Start(), 0);
  EXPECT_EQ(install.host.Stop(), 0);
  WNDCLASSEXW info = {};
  info.cbSize = sizeof(info);
  EXPECT_FALSE(GetClassInfoExW(module, L"Vrel_Parlix_msg", &info)) << "stop unregisters";
}

TEST(Lifecycle, MessageWindowExistsOnlyWhileStarted) {
  PluginInstall install;
  install.host.SetProfileDirectory(install.profileDir);
  install.Attach();
  EXPECT_EQ(hostsim::FindProcessMessageWindow(L"Vrel_Parlix_msg"), nullptr);
  ASSERT_EQ(install.host.Start(), 0);
  HWND window = hostsim::FindProcessMessageWindow(L"Vrel_Parlix_msg");
  ASSERT_NE(window, nullptr);
  // A window belongs to the thread that created it, and only that thread can retrieve its
  // messages. The plug-in must therefore create it on the thread that calls Start.
  EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
  ASSERT_EQ(install.host.Stop(), 0);
  EXPECT_FALSE(IsWindow(window));
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The first run starts with no config file, finds the voice on disk and saves it at stop. The
// second run starts from that saved list, with the disk changed in between to show that no new
// search takes place.
TEST(Lifecycle, SettingsAreSavedAtStopAndInstalledVoicesFoundOnlyForAnEmptyList) {
  PluginInstall install;
  install.host.SetProfileDirectory(install.profileDir);
  // An installed voice: a directory with a model in the data directory.
  const std::wstring voiceDir = install.dataDir + L"\\vits-piper-en-test";
  ASSERT_TRUE(testing_support::MakeDirectories(voiceDir));
  ASSERT_TRUE(testing_support::WriteTextFile(voiceDir + L"\\en-test.onnx", "model"));
  install.Attach();

  ASSERT_EQ(install.host.Start(), 0);
  EXPECT_TRUE(Contains(install.host.LogText(), "Parlix: Found 1 installed voice(s)\n"));
  ASSERT_EQ(install.host.Stop(), 0);
  std::string saved;
  ASSERT_TRUE(testing_support::ReadFileBytes(install.profileDir + L"\\Parlix.cfg", saved));
  EXPECT_TRUE(Contains(saved, "\"Name\" : \"en-test\""));
  // The model path is saved relative to the data directory. JSON doubles its backslash and the C++
  // literal doubles both again, so four here stand for one in the real path.
  EXPECT_TRUE(Contains(saved, "\"Model\" : \"vits-piper-en-test\\\\en-test.onnx\""));

  // The saved list is used as it is, even when its voice is gone from disk.
  testing_support::RemoveTree(voiceDir);
  testing_support::MakeDirectories(install.dataDir + L"\\another-voice");
  testing_support::WriteTextFile(install.dataDir + L"\\another-voice\\x.onnx", "model");
  // Without this, the "Found 1 installed voice(s)" line of the first run would still be in the log
  // and fail the check below.
  install.host.ClearRecords();
  ASSERT_EQ(install.host.Start(), 0);
  ASSERT_EQ(install.host.Stop(), 0);
  EXPECT_FALSE(Contains(install.host.LogText(), "installed voice"));
  std::string savedAgain;
  ASSERT_TRUE(testing_support::ReadFileBytes(install.profileDir + L"\\Parlix.cfg", savedAgain));
  // Byte equality shows both that the missing voice was kept and that another-voice was not added.
  EXPECT_EQ(savedAgain, saved);
}

// The content is well-formed JSON, but an array where the settings are an object, so it must be
// refused like unreadable text. Start goes on with defaults.
TEST(Lifecycle, AnUnusableSettingsFileIsCopiedAsideAndReplacedAtStop) {
  PluginInstall install;
  install.host.SetProfileDirectory(install.profileDir);
  const std::wstring config = install.profileDir + L"\\Parlix.cfg";
  ASSERT_TRUE(testing_support::WriteTextFile(config, "[1, 2, 3]"));
  install.Attach();
  ASSERT_EQ(install.host.Start(), 0);
  const std::vector<std::string> lines = install.host.LogLines();
  // Guards the two indexed reads below.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Parlix: Failed to parse settings file\n");
  EXPECT_EQ(lines[1], "Parlix: Config file is invalid, using defaults; copy of the file: " +
                          Utf8(config) + ".bad\n");
  std::string copy;
  ASSERT_TRUE(testing_support::ReadFileBytes(config + L".bad", copy));
  EXPECT_EQ(copy, "[1, 2, 3]");
  // The invalid file stays until the next save replaces it.
  std::string current;
  ASSERT_TRUE(testing_support::ReadFileBytes(config, current));
  EXPECT_EQ(current, "[1, 2, 3]");
  ASSERT_EQ(install.host.Stop(), 0);
  ASSERT_TRUE(testing_support::ReadFileBytes(config, current));
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test: the array has been replaced by a settings object.
  EXPECT_EQ(current.rfind("{\n   \"Conversation\" : {", 0), 0u) << current;
  EXPECT_NE(current.find("\n   \"Tts\" : {"), std::string::npos) << current;
}

// Opens the settings from the host's entry and cancels the dialog.
void CancelSettings(hostsim::HostSimulator& host) {
  // The script has to exist before the settings are opened, because its result is checked as soon
  // as ShowSettings returns. It picks the dialog by its title.
  hostsim::DialogScript script({{L"Parlix settings", [](HWND dialog) {
                                   hostsim::PostClick(dialog, IDCANCEL);
                                 }}});
  host.ShowSettings(0);
  EXPECT_TRUE(script.Finished()) << script.Problems();
}

// Opening the settings while stopped asks the host for its paths once and loads the config, which
// logs that the file is missing. Once started, opening them must cause neither a request nor a log
// line.
TEST(Lifecycle, SettingsEntryWhileStoppedResolvesPathsAndLoadsSettings) {
  PluginInstall install;
  install.host.SetProfileDirectory(install.profileDir);
  install.Attach();
  CancelSettings(install.host);
  EXPECT_EQ(install.host.RequestsFor("GetAppInfo").size(), 1u);
  EXPECT_EQ(install.host.LogLines(),
            std::vector<std::string>{"Parlix: Config file not found, using defaults\n"});
  // While started it leaves the running plug-in's paths and settings alone.
  ASSERT_EQ(install.host.Start(), 0);
  // Drops what Start itself requested and logged, so the empty checks below cover only the dialog.
  install.host.ClearRecords();
  CancelSettings(install.host);
  EXPECT_TRUE(install.host.Requests().empty());
  EXPECT_TRUE(install.host.LogLines().empty());
  ASSERT_EQ(install.host.Stop(), 0);
}

TEST(Lifecycle, ModulePathLongerThanMaxPath) {
  // A directory chain that makes the DLL's path well over 260 characters.
  testing_support::ScratchDir root(L"parlix-long");
  std::wstring dir = L"\\\\?\\" + root.path();
  for (int i = 0; i < 6; ++i) dir += L"\\" + std::wstring(50, static_cast<wchar_t>(L'a' + i));
  ASSERT_TRUE(testing_support::MakeDirectories(dir));
  const std::wstring dll = dir + L"\\Parlix.dll";
  const std::wstring built = testing_support::BinDir() + L"\\Parlix.dll";
  ASSERT_TRUE(CopyFileW(built.c_str(), dll.c_str(), FALSE));
  hostsim::HostSimulator host;
  std::string error;
  // Whether a DLL can be loaded from so long a path depends on the system, so a failed load skips
  // the test and does not fail it.
  if (!host.Load(dll, &error)) GTEST_SKIP() << "the system cannot load it: " << error;
  ASSERT_EQ(host.Init(), 0);
  ASSERT_EQ(host.Start(), 0);
  ASSERT_EQ(host.Stop(), 0);
  host.Release();
  // The path the plug-in saw is the whole path, whatever prefix the loader kept.
  const std::string expectedTail = Utf8(dir.substr(4) + L"\\Parlix, config: ");
  EXPECT_NE(host.LogText().find(expectedTail), std::string::npos) << host.LogText();
  testing_support::RemoveTree(dir);
}

}  // namespace
