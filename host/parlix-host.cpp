// The demo host: attaches the plug-in as the softphone would, starts it,
// lets it work, stops it and prints what the plug-in told the host.
//
//   parlix-host PLUGIN.dll [--profile DIR] [--wait TEXT] [--timeout MS]
//
// --wait keeps the plug-in running until a log line contains TEXT (or the
// time-out passes); the exit code is 0 when everything went as expected.
#include "HostSim.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

struct Options {
  std::wstring dll;
  std::wstring profile;
  std::string waitFor;
  DWORD timeoutMs = 60000;
};

bool ParseOptions(int argc, wchar_t** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == L"--profile" && hasValue) {
      options.profile = argv[++i];
    } else if (arg == L"--wait" && hasValue) {
      options.waitFor = hostsim::ToUtf8(argv[++i]);
    } else if (arg == L"--timeout" && hasValue) {
      options.timeoutMs = static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10));
    } else if (options.dll.empty()) {
      options.dll = arg;
    } else {
      return false;
    }
  }
  return !options.dll.empty();
}

void PrintLog(const hostsim::HostSimulator& host) {
  std::printf("--- plug-in log ---\n");
  for (const std::string& line : host.LogLines()) std::printf("%s", line.c_str());
  std::printf("--- end of log ---\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: parlix-host PLUGIN.dll [--profile DIR] [--wait TEXT] [--timeout MS]\n");
    return 2;
  }
  hostsim::HostSimulator host;
  host.SetProfileDirectory(options.profile);
  std::string error;
  if (!host.Load(options.dll, &error)) {
    std::fprintf(stderr, "cannot load %s: %s\n", hostsim::ToUtf8(options.dll).c_str(), error.c_str());
    return 1;
  }
  const int32_t init = host.Init();
  std::printf("VrelPluginInit: %d\n", init);
  if (init != 0) return 1;
  std::printf("Plug-in information: %s\n", host.Info());

  const int32_t start = host.Start();
  std::printf("start: %d\n", start);
  bool waited = true;
  if (!options.waitFor.empty()) {
    waited = host.WaitForLog(options.waitFor, options.timeoutMs);
    std::printf("waiting for \"%s\": %s\n", options.waitFor.c_str(), waited ? "seen" : "not seen");
  } else {
    hostsim::HostSimulator::PumpMessages(500);
  }
  std::printf("stop: %d\n", host.Stop());
  host.Release();
  PrintLog(host);
  return start == 0 && waited ? 0 : 1;
}
