// Download and installation benchmark (not a test): measures, in one run,
//  1. installing a large voice archive against bare libbzip2 decompression
//     of the same file (in turns; throughput ratio, goal >= 0.9),
//  2. downloading a large file from the local HTTPS server into a file
//     against curl fetching the same URL (in turns; throughput ratio, goal
//     >= 0.8), with a bare WinHTTP read loop in the same process as a
//     reference for what the platform itself costs; then the same over
//     plain HTTP, to show the share of TLS, and
//  3. the longest time the real download dialog's message loop went without
//     a message while the worker downloaded and while it installed that
//     archive, against the same dialog idle.
//
//   parlix-download-bench ARCHIVE WORK_DIR [REPEATS]
//
// Runs under tests/net/run_with_servers.py (the local servers and their
// test authority); curl is the Debian one, started as a Unix program.
#include "download/ArchiveInstaller.h"
#include "download/HttpClient.h"
#include "resources/resource.h"
#include "util/files/DirectoryTree.h"
#include "util/Owners.h"
#include "util/PathUtil.h"
#include "util/text/TextUtil.h"

#include "DialogScript.h"
#include "DownloadTestSupport.h"
#include "TestSupport.h"

#include <bzlib.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace parlix;
using namespace testing_support;

namespace {

// Times rival ways of doing the same work on one archive and prints medians and ratios. wmain
// first makes the test authority trusted, then runs installation, download over HTTPS and plain
// HTTP, and the dialog, each with its own directory or file under the work directory. The rivals
// alternate inside one loop, so that a slow spell of the machine tends to hit them alike. For the
// dialog, a ticker thread posts messages, a hook on the dialog's thread measures the gaps between
// them, and the scripted steps set the phase under which a gap is booked.
const char kArchivePath[] = "/bench/vits-piper-en_US-bench.tar.bz2";
const char kCatalogueUrlPath[] =
    "/k2-fsa/sherpa-onnx/releases/download/tts-models/vits-piper-en_US-bench.tar.bz2";
// Posted to the thread and not to a window; it only has to be taken from the queue, where the hook
// sees it.
constexpr UINT WM_TICK = WM_APP + 50;
constexpr double kMegabyte = 1048576.0;

double Now() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// CPU time of the calling thread, user and kernel, in milliseconds: less
// disturbed than the wall clock by other work on a shared machine.
double ThreadCpuMs() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  // A FILETIME counts steps of 100 ns, so 10000 of them make a millisecond: 25000000 gives 2500
  // ms.
  auto ms = [](const FILETIME& t) {
    return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           10000.0;
  };
  return ms(kernel) + ms(user);
}

// With an even count this takes the upper of the two middle values: of 10, 20, 30, 40 it returns
// 30.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

std::string UnixPath(const std::wstring& windowsPath) {
  // The path must start with a drive letter and colon: "Z:\tmp\a.bin" becomes "/tmp/a.bin".
  std::string path = WideToUtf8(windowsPath.substr(2));  // "Z:" maps to "/"
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// An unset variable gives length 0 and so an empty string. For a value too long for the buffer the
// call returns the size it needs, 1024 or more, and the result is empty too.
std::wstring Environment(const wchar_t* name) {
  wchar_t value[1024] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length < 1024 ? std::wstring(value, length) : std::wstring();
}

// A file that cannot be queried counts as 0 bytes, which lets the download check treat a missing
// target as an incomplete transfer.
uint64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// ---- 1. Installation --------------------------------------------------------

// The whole first bzip2 stream read and dropped: what the installer cannot
// beat. Returns the unpacked size.
uint64_t DecompressOnly(const std::wstring& archive) {
  FilePtr file(_wfopen(archive.c_str(), L"rb"));
  if (!file) return 0;
  int status = BZ_OK;
  BZFILE* bz = BZ2_bzReadOpen(&status, file.get(), 0, 0, nullptr, 0);
  if (status != BZ_OK) return 0;
  std::vector<char> buffer(ReadBufferSize);
  uint64_t total = 0;
  // The read that reaches the end of the stream can still deliver bytes together with
  // BZ_STREAM_END, so they are added before the status is tested again. An error ends the loop as
  // well, with the bytes counted so far.
  while (status == BZ_OK) {
    const int got = BZ2_bzRead(&status, bz, buffer.data(), static_cast<int>(buffer.size()));
    if (got > 0) total += static_cast<uint64_t>(got);
  }
  // The bzip2 reader has to be closed while its FILE is still open; `file` closes that only on
  // return.
  BZ2_bzReadClose(&status, bz);
  return total;
}

// Does nothing, so that the benchmark's own callback adds next to no time to an installation or
// download.
void CountProgress(void*, uint64_t, uint64_t) {}

// Each turn decompresses, then installs, and removes the installed tree outside the timed part, so
// that the next turn does not find the voice already there. A failed installation ends this part
// without figures, and wmain goes on with the downloads.
void BenchInstall(const std::wstring& archive, const std::wstring& work, int repeats) {
  const std::wstring data = work + L"\\data";
  CreateDirectoryTree(data);
  std::vector<double> bareMs, installMs, bareCpuMs, installCpuMs;
  uint64_t unpacked = 0;
  uint64_t installedBytes = 0;
  for (int i = 0; i < repeats; ++i) {
    double start = Now();
    double cpu = ThreadCpuMs();
    unpacked = DecompressOnly(archive);
    bareMs.push_back(Now() - start);
    bareCpuMs.push_back(ThreadCpuMs() - cpu);

    std::wstring top;
    std::string error;
    start = Now();
    cpu = ThreadCpuMs();
    const ResultCode result =
        InstallArchive(archive, data, top, CountProgress, nullptr, nullptr, error);
    installMs.push_back(Now() - start);
    installCpuMs.push_back(ThreadCpuMs() - cpu);
    if (result != ResultCode::Ok) {
      std::printf("installation failed: %s\n", error.c_str());
      return;
    }
    // Reset in each turn, so that the figure printed is one installation's size and not the sum of
    // all turns.
    installedBytes = 0;
    for (const std::wstring& entry : ListTree(data + L"\\" + top)) {
      // Entries that end in a backslash are directories and have no size to add. The sum stays
      // below the unpacked size, because a tar stream also holds headers and padding.
      if (entry.back() != L'\\') installedBytes += FileSize(data + L"\\" + top + L"\\" + entry);
    }
    RemoveDirectoryTree(data + L"\\" + top);
  }
  const double bare = Median(bareMs) / 1000.0;
  const double install = Median(installMs) / 1000.0;
  std::printf("archive: %.1f MB compressed, %.1f MB unpacked (%.1f MB in files), %d turns each\n",
              FileSize(archive) / kMegabyte, unpacked / kMegabyte, installedBytes / kMegabyte,
              repeats);
  std::printf("bare libbzip2 decompression (median): %.2f s, %.2f MB/s unpacked\n", bare,
              unpacked / kMegabyte / bare);
  std::printf("installation (median):                %.2f s, %.2f MB/s unpacked\n", install,
              unpacked / kMegabyte / install);
  // Both sides unpack the same bytes, so the throughput ratio is the inverse ratio of the times: 9
  // s bare against 10 s installing gives 0.900.
  std::printf("throughput ratio installation / bare: %.3f (goal >= 0.9)\n", bare / install);
  // Counts only this thread's processor time, so waiting for the disk is left out, and so is work
  // done on other threads.
  std::printf("the same by CPU time of the thread:    %.3f (%.2f s / %.2f s)\n",
              Median(bareCpuMs) / Median(installCpuMs), Median(bareCpuMs) / 1000.0,
              Median(installCpuMs) / 1000.0);
}

// ---- 2. Download --------------------------------------------------------------

// curl, the Unix program, started from this Windows process (Wine runs it
// natively, in the same private /etc/hosts). Wine does not wait for a Unix
// program's end, so curl reports its own transfer time into a file, which
// is awaited here. Returns the seconds curl took, or a negative number.
double CurlToFile(const std::string& url, const std::wstring& target, const std::wstring& work) {
  const std::wstring report = work + L"\\curl-time.txt";
  // Without this the wait below would find the previous turn's report and return its time at once.
  DeleteFileW(report.c_str());
  // The shell writes the time to a ".part" file and renames it only after curl succeeded, so the
  // report never appears half written. If curl fails, no report appears at all.
  const std::string command =
      "/bin/sh -c \"/usr/bin/curl -sS --cacert " + WideToUtf8(Environment(L"PARLIX_TEST_CA_PEM")) +
      " -o " + UnixPath(target) + " -w '%{time_total}' " + url + " > " +
      UnixPath(report) + ".part && mv " + UnixPath(report) + ".part " + UnixPath(report) + "\"";
  // CreateProcessW may write into its command line, so it needs a modifiable buffer of its own.
  std::wstring line = Utf8ToWide(command);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return -1;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::string text;
  // Gives up after 600000 / 20 = 30000 sleeps, at least ten minutes in all; the text is then still
  // empty and the result is -1.
  for (int waited = 0; waited < 600000 && !ReadFileBytes(report, text); waited += 20) Sleep(20);
  return text.empty() ? -1 : std::atof(text.c_str());
}

// The same transfer as a bare WinHTTP loop: what the platform costs.
bool WinHttpToFile(bool secure, const std::wstring& target) {
  // Each handle is opened only if the one before it exists, so a failure at any step ends up as a
  // null `request`, which the test below catches.
  InternetPtr session(WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, nullptr,
                                  nullptr, 0));
  InternetPtr connection(
      session ? WinHttpConnect(session.get(), L"github.com", secure ? 443 : 80, 0) : nullptr);
  const std::wstring path = Utf8ToWide(kArchivePath);
  InternetPtr request(connection ? WinHttpOpenRequest(connection.get(), L"GET", path.c_str(),
                                                      nullptr, nullptr, nullptr,
                                                      secure ? WINHTTP_FLAG_SECURE : 0)
                                 : nullptr);
  if (!request || !WinHttpSendRequest(request.get(), nullptr, 0, nullptr, 0, 0, 0) ||
      !WinHttpReceiveResponse(request.get(), nullptr)) {
    return false;
  }
  FilePtr file(_wfopen(target.c_str(), L"wb"));
  std::vector<char> buffer(ReadBufferSize);
  DWORD count = 0;
  // A successful read of 0 bytes marks the end of the response. A failed read leaves the loop the
  // same way, so the return value does not tell a whole transfer from a broken one; BenchDownload
  // compares file sizes instead.
  while (WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &count) &&
         count > 0) {
    fwrite(buffer.data(), 1, count, file.get());
  }
  return true;
}

// Each turn fetches the same URL with curl, with DownloadToFile and with the bare loop. A transfer
// of the wrong size still enters the medians, but marks the printed heading.
void BenchDownload(bool secure, const std::wstring& archive, const std::wstring& work,
                   int repeats) {
  Json::Value routes;
  routes[kArchivePath]["file"] = UnixPath(archive);
  LocalServers::SetRoutes(routes);
  const std::string url = std::string(secure ? "https" : "http") + "://github.com" + kArchivePath;
  const uint64_t size = FileSize(archive);
  const std::wstring target = work + L"\\download.bin";
  std::vector<double> curlMs, clientMs, bareMs;
  bool complete = true;
  for (int i = 0; i < repeats; ++i) {
    // The target is deleted before each transfer, so that a file left by the previous one cannot
    // pass the size check.
    DeleteFileW(target.c_str());
    // This time is curl's own, so starting the shell and polling for the report are not held
    // against it.
    curlMs.push_back(CurlToFile(url, target, work) * 1000.0);
    complete = complete && FileSize(target) == size;

    DeleteFileW(target.c_str());
    std::string error;
    double start = Now();
    const ResultCode result =
        DownloadToFile(url, target, CountProgress, nullptr, nullptr, error);
    clientMs.push_back(Now() - start);
    complete = complete && result == ResultCode::Ok && FileSize(target) == size;

    DeleteFileW(target.c_str());
    // The timed span includes opening the session and connecting, and over HTTPS the TLS
    // handshake, not just the read loop.
    start = Now();
    WinHttpToFile(secure, target);
    bareMs.push_back(Now() - start);
    complete = complete && FileSize(target) == size;
  }
  DeleteFileW(target.c_str());
  const double curl = Median(curlMs) / 1000.0;
  const double client = Median(clientMs) / 1000.0;
  const double bare = Median(bareMs) / 1000.0;
  std::printf("download of %.1f MB over %s from the local server, %d turns each%s\n",
              size / kMegabyte, secure ? "HTTPS" : "plain HTTP", repeats,
              complete ? "" : " (SOME TRANSFERS INCOMPLETE)");
  std::printf("curl (median, its own time_total):  %.2f s, %.2f MB/s\n", curl,
              size / kMegabyte / curl);
  std::printf("DownloadToFile (median):            %.2f s, %.2f MB/s\n", client,
              size / kMegabyte / client);
  std::printf("bare WinHTTP loop (median):         %.2f s, %.2f MB/s\n", bare,
              size / kMegabyte / bare);
  std::printf("throughput ratio DownloadToFile / curl:       %.3f (goal >= 0.8)\n", curl / client);
  std::printf("throughput ratio DownloadToFile / bare loop:  %.3f\n", bare / client);
}

// ---- 3. The dialog's message loop -------------------------------------------

enum Phase { kIdle = 0, kDownloading = 1, kExtracting = 2, kOther = 3 };
// Selects the entry of g_longestGap that the hook updates. kOther collects what belongs to no
// measured phase, such as loading the list, and is not printed.
Phase g_phase = kOther;
// 0 means that no message has been seen yet; the first one only sets the starting point.
double g_lastMessage = 0;
double g_longestGap[4] = {};

// Sees every message the thread takes from its queue, in whatever loop.
LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
  // A message that is only peeked at stays in the queue and would be seen again, so counting it
  // would cut one gap into shorter ones.
  if (code >= 0 && wParam == PM_REMOVE) {
    const double now = Now();
    if (g_lastMessage != 0) {
      // The gap goes to the phase in force when it ends: messages taken at 1000 ms and 1042 ms
      // while installing book 42 ms under kExtracting.
      g_longestGap[g_phase] = std::max(g_longestGap[g_phase], now - g_lastMessage);
    }
    g_lastMessage = now;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void Ticker(DWORD uiThread, std::atomic<bool>* stop) {
  while (!stop->load()) {
    // Without these messages a dialog with nothing to do would show long gaps although nothing
    // held its thread. The sleep also sets the scale: gaps of about 5 ms are normal.
    PostThreadMessageW(uiThread, WM_TICK, 0, 0);
    Sleep(5);
  }
}

void BenchDialog(const std::wstring& archive, const std::wstring& work) {
  Json::Value listing;
  listing["assets"][0]["name"] = "vits-piper-en_US-bench.tar.bz2";
  listing["assets"][0]["size"] = Json::UInt64(FileSize(archive));
  // The path in this URL must be the one routed to the archive below, or the dialog would be
  // offered a download that has no route.
  listing["assets"][0]["browser_download_url"] = std::string("https://github.com") + kCatalogueUrlPath;
  Json::Value routes;
  routes["/repos/k2-fsa/sherpa-onnx/releases/tags/tts-models"]["text"] =
      Json::writeString(Json::StreamWriterBuilder(), listing);
  routes[kCatalogueUrlPath]["file"] = UnixPath(archive);
  LocalServers::SetRoutes(routes);

  const std::wstring resourcesPath = GetModuleDirectory() + L"\\Parlix.dll";
  // Maps the DLL for its resources only; none of its code runs, not even DllMain.
  HMODULE resources = LoadLibraryExW(resourcesPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  const std::wstring data = work + L"\\dialog-data";
  DWORD idleSince = 0;
  DialogScript s;
  s.SetStepLimit(30 * 60 * 1000);
  s.SetSteps({
      {"the list", [&] { return s.Idle() && s.Status().find(L"voices available") != std::wstring::npos; }},
      {"idle for 3 s", [&] {
         s.SetFilter(L"");
         g_phase = kIdle;
         // The step is called again until it returns true, so the start is noted only the first
         // time. The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to
         // 0x00000C00 is 3328 ms.
         if (idleSince == 0) idleSince = GetTickCount();
         return GetTickCount() - idleSince > 3000;
       }},
      {"download", [&] {
         // Ends the idle phase before the button is pressed, so that starting the download is not
         // booked as idle time.
         g_phase = kOther;
         s.Select(L"bench");
         s.Press(IDC_DOWNLOAD_SELECTED);
         return true;
       }},
      {"downloading and installing", [&] {
         if (s.StatusStartsWith(L"(1/1) Downloading")) g_phase = kDownloading;
         if (s.StatusStartsWith(L"Extracting")) g_phase = kExtracting;
         // The dialog may still look idle just after the press, so the step also waits until one
         // of the two status texts has been seen.
         if (g_phase == kOther || !s.Idle()) return false;
         g_phase = kOther;
         return true;
       }},
      {"close", [&] {
         s.SendCancel();
         return true;
       }},
  });
  // The hook and the ticker must be in place before the dialog runs, since s.Run() returns only
  // with the script's result.
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
  std::atomic<bool> stop{false};
  std::thread ticker(Ticker, GetCurrentThreadId(), &stop);
  const std::vector<std::wstring> installed = s.Run(resources, data);
  stop = true;
  // The thread reads `stop` through a pointer and must have ended before that variable goes;
  // destroying a thread that was not joined would end the program.
  ticker.join();
  UnhookWindowsHookEx(hook);
  FreeLibrary(resources);
  RemoveDirectoryTree(data);
  for (const std::string& problem : s.problems) std::printf("dialog: %s\n", problem.c_str());
  std::printf("dialog result: %s\n",
              installed.size() == 1 ? "installed" : WideToUtf8(s.Status()).c_str());
  // A phase that was never entered prints 0.0 ms, so these figures mean something only together
  // with the result above.
  std::printf("longest dialog message loop gap, idle:        %.1f ms\n", g_longestGap[kIdle]);
  std::printf("longest dialog message loop gap, downloading: %.1f ms\n", g_longestGap[kDownloading]);
  std::printf("longest dialog message loop gap, installing:  %.1f ms\n", g_longestGap[kExtracting]);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3 || !LocalServers::Available()) {
    std::fprintf(stderr,
                 "usage: parlix-download-bench ARCHIVE WORK_DIR [REPEATS]\n"
                 "(under tests/net/run_with_servers.py)\n");
    return 2;
  }
  const std::wstring archive = argv[1];
  const std::wstring work = argv[2];
  // Text that is not a number reads as 0 and is raised to 1 turn; without the argument there are
  // 3.
  const int repeats = argc > 3 ? std::max(1, _wtoi(argv[3])) : 3;
  CreateDirectoryTree(work);
  // Kept until wmain returns, so that it spans all the HTTPS transfers below.
  TrustedTestAuthority authority;
  if (!authority.trusted()) {
    std::fprintf(stderr, "cannot trust the test authority\n");
    return 1;
  }
  BenchInstall(archive, work, repeats);
  BenchDownload(true, archive, work, repeats);
  BenchDownload(false, archive, work, repeats);
  BenchDialog(archive, work);
  return 0;
}
