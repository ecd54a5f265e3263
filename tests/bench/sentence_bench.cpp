// Speech made ahead sentence by sentence (not a test), measured side by side
// in one run through the built DLL in the host simulator:
//   rows   texts of 1, 3 and 6 sentences typed at 0.5, 1 and 3 characters a
//          second, Enter 1 s after the last, PrepareSpeech on and off in
//          turns: the process's processor time from the first character to
//          the last part (on) against that of making the final text once
//          (off, Enter to the last part); Enter to the first "PlayAudioFile"
//          on against off; the message loop's longest gap while typing (on)
//          against the idle loop;
//   parts  for each voice, texts sent at once (the real-voice test's texts):
//          the largest gap between two files of one text in the call;
//   share  two threads at normal priority that need the processor, the
//          process held to two cores: the work they get done while the
//          plug-in prepares a text typed at 3 characters a second, against
//          the same time with the plug-in idle.
//
//   parlix-sentence-bench PARLIX_DLL LIBRARY_DIR MODE VOICE_DIR [VOICE_DIR...]
//   MODE: rows[=S:R,...] (e.g. rows=1:3,3:1; default every row), parts, share
#include "BenchSupport.h"
#include "DialogDriver.h"
#include "UiDriver.h"
#include "resource.h"

#include "speech/worker/SpeechWorker.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using bench::MessageLoop;
using bench::NowMs;

const wchar_t* const kSentences[] = {
    L"Hello, this is Anna speaking for my father.",
    L"He would like to move his appointment to next week.",
    L"Tuesday or Wednesday morning would suit him best.",
    L"Please call us back on this number when you can.",
    L"If nobody answers, leave a message and we will ring you.",
    L"Thank you very much for your help today.",
};
constexpr double kBeforeEnterMs = 1000;
constexpr double kRestMs = 500;
constexpr double kQuietMs = 300;
constexpr double kRunTimeoutMs = 600000;  // guards hangs only

std::wstring TextOf(size_t sentences) {
  std::wstring text;
  for (size_t i = 0; i < sentences; ++i) text += (i == 0 ? L"" : L" ") + std::wstring(kSentences[i]);
  return text;
}

std::vector<DWORD> ThreadIds() {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.push_back(entry.th32ThreadID);
  }
  CloseHandle(snapshot);
  return ids;
}

// The benchmark's own threads (this one, the ticker, the system's), taken
// before the plug-in starts: what the others use is the plug-in's work.
std::set<DWORD> g_ownThreads;

// Processor time of the threads that are not the benchmark's: the plug-in's
// (the speech worker, the library's) and the simulator's. The UI thread's
// share is left out: the typing itself costs the same with and without
// speech made ahead.
double PluginCpuMs() {
  auto ms = [](const FILETIME& t) {
    return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           10000.0;
  };
  double total = 0;
  for (DWORD id : ThreadIds()) {
    if (g_ownThreads.count(id) != 0) continue;
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, id);
    if (thread == nullptr) continue;
    FILETIME created, exited, kernel, user;
    if (GetThreadTimes(thread, &created, &exited, &kernel, &user)) total += ms(kernel) + ms(user);
    CloseHandle(thread);
  }
  return total;
}

// Which speak requests the plug-in's message window is still receiving.
struct ResultWatch {
  std::set<uint32_t> open;
  double lastResult = 0;
  void Observe(const MSG& msg) {
    if (msg.message != parlix::WM_SPEECH_RESULT) return;
    wchar_t name[64] = {};
    GetClassNameW(msg.hwnd, name, 64);
    if (std::wstring(name) != hostsim::parlix_ui::kMessageWindowClass) return;
    const auto* result = reinterpret_cast<const parlix::SpeechResult*>(msg.lParam);
    if (result->kind != parlix::kRequestSpeak) return;
    if (result->lastPart) {
      open.erase(result->id);
    } else {
      open.insert(result->id);
    }
    lastResult = NowMs();
  }
};

class Session {
 public:
  Session(bench::PluginBench& plugin, MessageLoop& loop) : plugin_(plugin), loop_(loop) {
    loop_.SetObserver([this](const MSG& msg) { watch_.Observe(msg); });
  }
  ~Session() { loop_.SetObserver(nullptr); }

  bool SetPrepareSpeech(bool on) {
    hostsim::DialogScript script({{L"Parlix settings", [on](HWND dialog) {
                                     SendMessageW(GetDlgItem(dialog, IDC_SET_PREPARE_SPEECH),
                                                  BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED,
                                                  0);
                                     hostsim::PostClick(dialog, IDOK);
                                   }}});
    plugin_.Host().ShowSettings(0);
    return script.Finished() && Settle();
  }

  // Until the text being spoken has ended and the worker is quiet.
  bool WaitSpoken() {
    loop_.Restart("waiting");
    return loop_.RunUntil(
        [this] {
          return watch_.open.empty() && NowMs() - watch_.lastResult > kQuietMs &&
                 !IsWindowEnabled(plugin_.Control(IDC_STOP_BUTTON));
        },
        kRunTimeoutMs);
  }
  bool Settle() {
    hostsim::ClickButton(plugin_.Control(IDC_STOP_BUTTON));
    const bool idle = WaitSpoken();
    loop_.RunFor(kRestMs);
    return idle;
  }

  double UntilPlayed(double start) {
    if (!loop_.RunUntil([this] { return plugin_.SpeechFileArrival() != 0; }, kRunTimeoutMs)) {
      return -1;
    }
    return bench::CounterToMs(plugin_.SpeechFileArrival()) - start;
  }

  struct Typed {
    double enterToPlay = -1;
    double cpuAll = 0;    // first character to the last part
    double cpuSpoken = 0;  // Enter to the last part
    double longestGap = 0;
  };
  Typed Type(const std::wstring& text, double charsPerSecond) {
    Typed t;
    HWND input = plugin_.Control(IDC_INPUT_BOX);
    plugin_.Host().ClearRecords();
    const double cpuStart = PluginCpuMs();
    loop_.ResetLongestGap();
    for (size_t i = 0; i < text.size(); ++i) {
      hostsim::TypeText(input, text.substr(i, 1));
      loop_.Restart("typing a character");
      loop_.RunFor(i + 1 < text.size() ? 1000.0 / charsPerSecond : kBeforeEnterMs);
    }
    t.longestGap = loop_.LongestGap();
    const double cpuEnter = PluginCpuMs();
    const double enter = NowMs();
    hostsim::PressEnter(input);
    t.enterToPlay = UntilPlayed(enter);
    WaitSpoken();
    t.cpuAll = PluginCpuMs() - cpuStart;
    t.cpuSpoken = PluginCpuMs() - cpuEnter;
    return t;
  }

  double IdleGap(double milliseconds) {
    loop_.Restart("idle");
    loop_.ResetLongestGap();
    loop_.RunFor(milliseconds);
    return loop_.LongestGap();
  }

  // The largest gap between two files of the text sent now, in the call.
  double SendAtOnce(const std::wstring& text) {
    HWND input = plugin_.Control(IDC_INPUT_BOX);
    const size_t before = plugin_.Host().Call(bench::PluginBench::kCall)->played.size();
    SetWindowTextW(input, text.c_str());
    hostsim::PressEnter(input);
    if (!WaitSpoken()) return -1;
    const std::vector<hostsim::PlayedFile> played =
        plugin_.Host().Call(bench::PluginBench::kCall)->played;
    double largest = 0;
    for (size_t i = before + 1; i < played.size(); ++i) {
      const hostsim::PlayedFile& a = played[i - 1];
      const double gap = static_cast<double>(played[i].startTick - a.startTick) - a.playedMs;
      largest = std::max(largest, gap);
    }
    return largest;
  }

 private:
  bench::PluginBench& plugin_;
  MessageLoop& loop_;
  ResultWatch watch_;
};

// No typing sound (its files would join the speech), and no quick texts,
// whose speech is made once at start and is no part of a typed text's cost.
const char kSettings[] =
    "{\"Conversation\": {\"TypingCue\": false}, \"Tts\": {\"QuickTexts\": ["
    "{\"Caption\": \"\", \"Text\": \"\", \"Voice\": \"\"}, {\"Caption\": \"\", \"Text\": \"\", \"Voice\": \"\"},"
    "{\"Caption\": \"\", \"Text\": \"\", \"Voice\": \"\"}, {\"Caption\": \"\", \"Text\": \"\", \"Voice\": \"\"},"
    "{\"Caption\": \"\", \"Text\": \"\", \"Voice\": \"\"}, {\"Caption\": \"\", \"Text\": \"\", \"Voice\": \"\"}]}}";

bool RunRows(bench::PluginBench& plugin, MessageLoop& loop,
             const std::vector<std::pair<int, double>>& rows) {
  Session s(plugin, loop);
  // The threads outside the benchmark's own include the simulator's, which
  // work while the person types whatever the plug-in does: what speech made
  // ahead costs is the difference of the two runs, typed alike. CPU ratio:
  // (on - off + once) / once, "once" the final text made once (off, Enter to
  // its last part).
  std::printf("%-9s %-7s %9s %9s %9s %6s %9s %9s %7s %8s %8s\n", "sentences", "chars/s",
              "CPU on", "CPU off", "CPU once", "ratio", "Enter on", "Enter off", "ratio",
              "gap on", "gap idle");
  for (const auto& row : rows) {
    const std::wstring text = TextOf(static_cast<size_t>(row.first));
    Session::Typed on, off;
    if (!s.SetPrepareSpeech(false)) return false;
    off = s.Type(text, row.second);
    if (!s.Settle() || !s.SetPrepareSpeech(true)) return false;
    const double idleGap = s.IdleGap(2000);
    on = s.Type(text, row.second);
    if (!s.Settle() || on.enterToPlay < 0 || off.enterToPlay < 0) return false;
    const double once = std::max(off.cpuSpoken, 1.0);
    std::printf("%-9d %-7.1f %9.0f %9.0f %9.0f %6.2f %9.1f %9.1f %7.3f %8.1f %8.1f\n", row.first,
                row.second, on.cpuAll, off.cpuAll, off.cpuSpoken,
                (on.cpuAll - off.cpuAll + off.cpuSpoken) / once, on.enterToPlay, off.enterToPlay,
                on.enterToPlay / std::max(off.enterToPlay, 0.001), on.longestGap, idleGap);
    std::fflush(stdout);
  }
  return true;
}

bool RunParts(bench::PluginBench& plugin, MessageLoop& loop, const std::vector<std::wstring>& texts) {
  Session s(plugin, loop);
  double largest = 0;
  for (const std::wstring& text : texts) {
    const double gap = s.SendAtOnce(text);
    if (gap < 0) return false;
    largest = std::max(largest, gap);
  }
  std::printf("  %u texts sent at once: largest gap between two files of one text %.0f ms\n",
              static_cast<unsigned>(texts.size()), largest);
  return true;
}

// Work units done by two threads at normal priority in `ms`.
uint64_t CompetingWork(MessageLoop& loop, double ms, const std::function<void()>& meanwhile) {
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> units{0};
  auto work = [&] {
    volatile double x = 1.0;
    while (!stop.load()) {
      for (int i = 0; i < 100000; ++i) x = x * 1.0000001 + 0.0000001;
      units.fetch_add(1);
    }
  };
  std::thread a(work), b(work);
  const double start = NowMs();
  if (meanwhile) meanwhile();
  const double rest = ms - (NowMs() - start);
  if (rest > 0) loop.RunFor(rest);
  stop = true;
  a.join();
  b.join();
  return units.load() * 1000 / static_cast<uint64_t>(std::max(NowMs() - start, 1.0));
}

bool RunShare(bench::PluginBench& plugin, MessageLoop& loop) {
  Session s(plugin, loop);
  if (!s.SetPrepareSpeech(true)) return false;
  const std::wstring text = TextOf(6);
  double typingMs = 0;
  const uint64_t busy = CompetingWork(loop, 0, [&] {
    const double start = NowMs();
    HWND input = plugin.Control(IDC_INPUT_BOX);
    for (size_t i = 0; i < text.size(); ++i) {
      hostsim::TypeText(input, text.substr(i, 1));
      loop.RunFor(1000.0 / 3);
    }
    typingMs = NowMs() - start;
  });
  SetWindowTextW(plugin.Control(IDC_INPUT_BOX), L"");
  s.Settle();
  const uint64_t idle = CompetingWork(loop, typingMs, nullptr);
  std::printf("  two threads at normal priority on two cores: %llu units/s with the plug-in "
              "idle, %llu while it prepares: %.0f %%\n",
              static_cast<unsigned long long>(idle), static_cast<unsigned long long>(busy),
              100.0 * static_cast<double>(busy) / static_cast<double>(std::max<uint64_t>(idle, 1)));
  return true;
}

std::vector<std::pair<int, double>> Rows(const std::string& mode) {
  std::vector<std::pair<int, double>> rows;
  const size_t equals = mode.find('=');
  if (equals == std::string::npos) {
    for (int sentences : {1, 3, 6}) {
      for (double rate : {0.5, 1.0, 3.0}) rows.push_back({sentences, rate});
    }
    return rows;
  }
  std::string list = mode.substr(equals + 1) + ",";
  for (size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos;
       start = comma + 1) {
    const std::string item = list.substr(start, comma - start);
    const size_t colon = item.find(':');
    if (colon == std::string::npos) continue;
    rows.push_back({std::atoi(item.c_str()), std::atof(item.c_str() + colon + 1)});
  }
  return rows;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

// One text a line; blank lines and lines starting with "#" are skipped.
std::vector<std::wstring> CallTexts(const std::string& path) {
  std::vector<std::wstring> texts;
  FILE* file = _wfopen(Wide(path).c_str(), L"rb");
  if (file == nullptr) return texts;
  char buffer[4096];
  while (std::fgets(buffer, sizeof(buffer), file) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    texts.push_back(Wide(line));
  }
  std::fclose(file);
  return texts;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: parlix-sentence-bench PARLIX_DLL LIBRARY_DIR MODE VOICE_DIR "
                         "[VOICE_DIR...]\n  MODE: rows[=S:R,...], parts=TEXTS_FILE, share\n");
    return 2;
  }
  // Two cores, as a modest laptop has (PARLIX_BENCH_CORES: another pair, as a
  // mask, for runs side by side).
  wchar_t cores[32] = {};
  DWORD_PTR mask = 3;
  if (GetEnvironmentVariableW(L"PARLIX_BENCH_CORES", cores, 32) > 0) {
    mask = static_cast<DWORD_PTR>(wcstoul(cores, nullptr, 0));
  }
  SetProcessAffinityMask(GetCurrentProcess(), mask);
  const std::string mode = hostsim::ToUtf8(argv[3]);
  int status = 0;
  for (int i = 4; i < argc; ++i) {
    MessageLoop loop;
    bench::Ticker ticker;
    for (DWORD id : ThreadIds()) g_ownThreads.insert(id);
    bench::PluginBench plugin(bench::InstallSources{argv[1], argv[2], argv[i], L""});
    plugin.SetSettingsFile(kSettings);
    if (!plugin.Start(loop)) return 1;
    std::printf("voice %s\n", hostsim::ToUtf8(argv[i]).c_str());
    bool ok = false;
    if (mode.rfind("rows", 0) == 0) ok = RunRows(plugin, loop, Rows(mode));
    if (mode.rfind("parts=", 0) == 0) {
      ok = RunParts(plugin, loop, CallTexts(mode.substr(6)));
    }
    if (mode == "share") ok = RunShare(plugin, loop);
    if (!ok) {
      std::fprintf(stderr, "run failed\n%s", plugin.Host().LogText().c_str());
      status = 1;
    }
    plugin.Stop();
  }
  return status;
}
