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
#include "UiDriver.h"
#include "resource.h"

#include "speech/worker/WorkPriority.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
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
constexpr double kRunTimeoutMs = 600000;  // guards hangs only

std::wstring TextOf(size_t sentences) {
  std::wstring text;
  for (size_t i = 0; i < sentences; ++i) text += (i == 0 ? L"" : L" ") + std::wstring(kSentences[i]);
  return text;
}

// The benchmark's own threads (this one, the ticker, the system's), taken
// before the plug-in starts: what the others use is the plug-in's work.
std::set<DWORD> g_ownThreads;

// Processor time of the threads that are not the benchmark's: the plug-in's
// (the speech worker, the library's) and the simulator's. The UI thread's
// share is left out: the typing itself costs the same with and without
// speech made ahead.
double ThreadCpuMs(HANDLE thread) {
  auto ms = [](const FILETIME& t) {
    return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           10000.0;
  };
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(thread, &created, &exited, &kernel, &user)) return 0;
  return ms(kernel) + ms(user);
}

double PluginCpuMs() {
  double total = 0;
  for (DWORD id : parlix::ProcessThreadIds()) {
    if (g_ownThreads.count(id) != 0) continue;
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, id);
    if (thread == nullptr) continue;
    total += ThreadCpuMs(thread);
    CloseHandle(thread);
  }
  return total;
}

// The processor time of the threads that are not the benchmark's, by the
// priority each had when it was looked at (every 50 ms): every thread that
// works on speech made ahead, the library's own and any it starts late,
// should show below normal. Threads already there at the start count from
// then, those started later from their start.
class CpuByPriority {
 public:
  CpuByPriority() {
    Sample(false);
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        Sleep(50);
        Sample(true);
      }
    });
  }
  ~CpuByPriority() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void Print() const {
    std::printf("  processor time of the plug-in's and the simulator's threads meanwhile, by "
                "their priority:");
    for (const auto& bucket : cpu_) {
      std::printf(" %s %.0f ms (%u threads);", PriorityName(bucket.first), bucket.second,
                  static_cast<unsigned>(threads_.at(bucket.first).size()));
    }
    std::printf("\n");
  }

 private:
  static const char* PriorityName(int priority) {
    switch (priority) {
      case THREAD_PRIORITY_IDLE: return "idle";
      case THREAD_PRIORITY_LOWEST: return "lowest";
      case THREAD_PRIORITY_BELOW_NORMAL: return "below normal";
      case THREAD_PRIORITY_NORMAL: return "normal";
      case THREAD_PRIORITY_ABOVE_NORMAL: return "above normal";
      case THREAD_PRIORITY_HIGHEST: return "highest";
      case THREAD_PRIORITY_TIME_CRITICAL: return "time critical";
      default: return "other";
    }
  }
  void Sample(bool count) {
    const DWORD sampler = GetCurrentThreadId();
    for (DWORD id : parlix::ProcessThreadIds()) {
      if (g_ownThreads.count(id) != 0 || (count && id == sampler)) continue;
      HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, id);
      if (thread == nullptr) continue;
      const double cpu = ThreadCpuMs(thread);
      const int priority = GetThreadPriority(thread);
      CloseHandle(thread);
      auto seen = last_.find(id);
      const double before = seen == last_.end() ? (count ? 0 : cpu) : seen->second;
      last_[id] = cpu;
      if (!count || cpu <= before) continue;
      cpu_[priority] += cpu - before;
      threads_[priority].insert(id);
    }
  }

  std::map<DWORD, double> last_;
  std::map<int, double> cpu_;
  std::map<int, std::set<DWORD>> threads_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The niceness the system gives a thread below normal priority, read by the
// thread itself from /proc under Wine (Z: is the Unix root); nullopt-like
// false where there is no /proc (Windows, where priorities always apply).
bool NiceBelowNormal(int& nice) {
  HANDLE self = GetCurrentThread();
  const int before = GetThreadPriority(self);
  SetThreadPriority(self, THREAD_PRIORITY_BELOW_NORMAL);
  FILE* file = _wfopen(L"Z:\\proc\\thread-self\\stat", L"rb");
  char text[1024] = {};
  const size_t read = file != nullptr ? std::fread(text, 1, sizeof(text) - 1, file) : 0;
  if (file != nullptr) std::fclose(file);
  SetThreadPriority(self, before);
  // The fields after the command's closing parenthesis start with the state
  // (field 3); the niceness is field 19.
  const char* field = read > 0 ? std::strrchr(text, ')') : nullptr;
  if (field == nullptr) return false;
  for (int i = 2; i < 19 && field != nullptr; ++i) field = std::strchr(field + 1, ' ');
  if (field == nullptr) return false;
  nice = std::atoi(field + 1);
  return true;
}

class Session : public bench::TypingSession {
 public:
  Session(bench::PluginBench& plugin, MessageLoop& loop)
      : TypingSession(plugin, loop, kRunTimeoutMs), plugin_(plugin), loop_(loop) {}

  bool SetPrepareSpeech(bool on) { return TypingSession::SetPrepareSpeech(on) && Settle(); }

  struct Typed {
    double enterToPlay = -1;
    double cpuAll = 0;    // first character to the last part
    double cpuSpoken = 0;  // Enter to the last part
    double longestGap = 0;
    std::string gapCause;  // what the loop did before its longest gap
  };
  Typed Type(const std::wstring& text, double charsPerSecond) {
    Typed t;
    plugin_.Host().ClearRecords();
    const double cpuStart = PluginCpuMs();
    loop_.ResetLongestGap();
    TypeSlowly(text, 1000.0 / charsPerSecond, kBeforeEnterMs);
    t.longestGap = loop_.LongestGap();
    t.gapCause = loop_.LongestGapCause();
    const double cpuEnter = PluginCpuMs();
    const double enter = NowMs();
    hostsim::PressEnter(plugin_.Control(IDC_INPUT_BOX));
    t.enterToPlay = UntilPlayed(enter);
    WaitSpoken();
    t.cpuAll = PluginCpuMs() - cpuStart;
    t.cpuSpoken = PluginCpuMs() - cpuEnter;
    return t;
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
  // The loop's longest gap is taken over the same typing, off and on, so the
  // two are alike; the idle gap (2 s of no typing) is the floor beside them.
  std::printf("%-9s %-7s %9s %9s %9s %6s %9s %9s %7s %8s %8s %8s %8s\n", "sentences",
              "chars/s", "CPU on", "CPU off", "CPU once", "ratio", "Enter on", "Enter off",
              "ratio", "gap on", "gap off", "on-off", "gap idle");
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
    std::printf("%-9d %-7.1f %9.0f %9.0f %9.0f %6.2f %9.1f %9.1f %7.3f %8.1f %8.1f %8.1f %8.1f\n",
                row.first, row.second, on.cpuAll, off.cpuAll, off.cpuSpoken,
                (on.cpuAll - off.cpuAll + off.cpuSpoken) / once, on.enterToPlay, off.enterToPlay,
                on.enterToPlay / std::max(off.enterToPlay, 0.001), on.longestGap, off.longestGap,
                on.longestGap - off.longestGap, idleGap);
    std::printf("          longest gap on after %s; off after %s\n", on.gapCause.c_str(),
                off.gapCause.c_str());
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

// Work units a second done by two threads at normal priority over `ms` or
// while `meanwhile` runs (the longer). The two are the benchmark's own.
uint64_t CompetingWork(MessageLoop& loop, double ms, const std::function<void()>& meanwhile) {
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> units{0};
  std::atomic<DWORD> ids[2] = {{0}, {0}};
  auto work = [&](int i) {
    ids[i] = GetCurrentThreadId();
    volatile double x = 1.0;
    while (!stop.load()) {
      for (int n = 0; n < 100000; ++n) x = x * 1.0000001 + 0.0000001;
      units.fetch_add(1);
    }
  };
  std::thread a(work, 0), b(work, 1);
  while (ids[0].load() == 0 || ids[1].load() == 0) Sleep(1);
  g_ownThreads.insert(ids[0].load());
  g_ownThreads.insert(ids[1].load());
  const double start = NowMs();
  if (meanwhile) meanwhile();
  const double rest = ms - (NowMs() - start);
  if (rest > 0) loop.RunFor(rest);
  stop = true;
  a.join();
  b.join();
  return units.load() * 1000 / static_cast<uint64_t>(std::max(NowMs() - start, 1.0));
}

// The same typing with PrepareSpeech on, then off (what the typing alone
// costs the program beside), then the same time with the plug-in idle.
bool RunShare(bench::PluginBench& plugin, MessageLoop& loop) {
  int nice = 0;
  if (NiceBelowNormal(nice)) {
    std::printf("  a thread below normal priority runs at niceness %d here%s\n", nice,
                nice > 0 ? ""
                         : ": this Wine does not hand thread priorities to the scheduler, so "
                           "the threads share the processor equally whatever their priority");
  }
  Session s(plugin, loop);
  const std::wstring text = TextOf(6);
  double typingMs = 0;
  uint64_t typed[2] = {};
  for (bool on : {true, false}) {
    if (!s.SetPrepareSpeech(on)) return false;
    std::unique_ptr<CpuByPriority> account;
    typed[on ? 0 : 1] = CompetingWork(loop, 0, [&] {
      account.reset(new CpuByPriority);
      const double start = NowMs();
      s.TypeSlowly(text, 1000.0 / 3, 1000.0 / 3);
      typingMs = NowMs() - start;
      account->Stop();
    });
    if (on) account->Print();
    SetWindowTextW(plugin.Control(IDC_INPUT_BOX), L"");
    if (!s.Settle()) return false;
  }
  const uint64_t idle = CompetingWork(loop, typingMs, nullptr);
  auto percent = [idle](uint64_t units) {
    return 100.0 * static_cast<double>(units) / static_cast<double>(std::max<uint64_t>(idle, 1));
  };
  std::printf("  two threads at normal priority on two cores: %llu units/s with the plug-in "
              "idle, %llu while it prepares: %.0f %% (%llu while the same text is typed with "
              "PrepareSpeech off: %.0f %%)\n",
              static_cast<unsigned long long>(idle), static_cast<unsigned long long>(typed[0]),
              percent(typed[0]), static_cast<unsigned long long>(typed[1]), percent(typed[1]));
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
    for (DWORD id : parlix::ProcessThreadIds()) g_ownThreads.insert(id);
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
