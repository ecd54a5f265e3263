// Speech prepared ahead (not a test): Enter or a click to the host's first
// "PlayAudioFile" with the setting PrepareSpeech on and off, in turns in one
// run, for each voice given:
//   (a) a one-sentence text typed at 10 words a minute, Enter 1 s after the
//       last character;
//   (b) a click on a quick text;
//   (c) a first sentence of 40 words, typed at once and sent at once.
// It also reports the longest gap of the UI thread's message loop while
// preparations run (during the typing of (a)) against the idle loop, and the
// processor time that preparations thrown away cost per typed text: the
// process's CPU time over (a) with the setting on, minus that with it off.
//
// The plug-in runs from the built DLL in the host simulator (one established
// call); the setting is switched through the plug-in's settings dialog.
//
//   parlix-prepare-bench PARLIX_DLL LIBRARY_DIR REPEATS VOICE_DIR [VOICE_DIR...]
#include "BenchSupport.h"
#include "UiDriver.h"
#include "resource.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench::MessageLoop;
using bench::NowMs;

constexpr wchar_t kTyped[] = L"Call me back later.";
// 10 words a minute at six characters a word (the blank included).
constexpr double kCharacterMs = 60000.0 / (10 * 6);
constexpr double kBeforeEnterMs = 1000;
constexpr wchar_t kQuickText[] = L"Yes, thank you.";
constexpr wchar_t kLongSentence[] =
    L"When you have a moment later today, please call the pharmacy on the corner and ask them "
    L"whether my new prescription is ready, because I would like to pick it up on my way home "
    L"tomorrow before they close.";
constexpr double kRunTimeoutMs = 300000;  // guards hangs only

double ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto ms = [](const FILETIME& t) {
    return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           10000.0;
  };
  return ms(kernel) + ms(user);
}

class Bench : public bench::TypingSession {
 public:
  Bench(bench::PluginBench& plugin, MessageLoop& loop)
      : TypingSession(plugin, loop, kRunTimeoutMs), plugin_(plugin), loop_(loop) {}

  // (a): also keeps the loop's longest gap while typing and the CPU time.
  double Typed(double& longestGap, double& cpuMs) {
    plugin_.Host().ClearRecords();
    const double cpuStart = ProcessCpuMs();
    loop_.ResetLongestGap();
    TypeSlowly(kTyped, kCharacterMs, kBeforeEnterMs);
    longestGap = loop_.LongestGap();
    const double enter = NowMs();
    hostsim::PressEnter(plugin_.Control(IDC_INPUT_BOX));
    const double played = UntilPlayed(enter);
    // Until the text's speech is all made: what the worker did for it.
    loop_.RunUntil([this] { return Watch().open.empty(); }, kRunTimeoutMs);
    cpuMs = ProcessCpuMs() - cpuStart;
    return played;
  }

  double QuickText() {
    plugin_.Host().ClearRecords();
    const double click = NowMs();
    hostsim::ClickButton(plugin_.Control(IDC_QUICK_TEXT_FIRST));
    return UntilPlayed(click);
  }

  double LongSentence() {
    HWND input = plugin_.Control(IDC_INPUT_BOX);
    plugin_.Host().ClearRecords();
    hostsim::TypeText(input, kLongSentence);
    const double enter = NowMs();
    hostsim::PressEnter(input);
    return UntilPlayed(enter);
  }

 private:
  bench::PluginBench& plugin_;
  MessageLoop& loop_;
};

struct Figures {
  std::vector<double> typedOn, typedOff, quickOn, quickOff, longOn, longOff;
  std::vector<double> gapsPreparing, gapsIdle, cpuOn, cpuOff;
};

void PrintRuns(const char* label, const std::vector<double>& values) {
  std::printf("  %-34s", label);
  for (double value : values) std::printf(" %.1f", value);
  std::printf("   median %.1f\n", bench::Median(values));
}

void PrintRatio(const char* label, const std::vector<double>& on, const std::vector<double>& off,
                double goal) {
  const double ratio = bench::Median(on) / std::max(bench::Median(off), 0.001);
  std::printf("  %-34s %.3f (goal <= %.1f)\n", label, ratio, goal);
}

bool RunVoice(const std::wstring& dll, const std::wstring& library, const std::wstring& voice,
              int repeats) {
  // The user's settings (the typing sound on) with one quick text.
  const std::string settings = "{\"Tts\": {\"QuickTexts\": [{\"Caption\": \"\", \"Text\": \"" +
                               hostsim::ToUtf8(kQuickText) + "\", \"Voice\": \"\"}]}}";
  MessageLoop loop;
  bench::Ticker ticker;
  bench::PluginBench plugin(bench::InstallSources{dll, library, voice, L""});
  plugin.SetSettingsFile(settings);
  if (!plugin.Start(loop)) return false;
  Bench b(plugin, loop);
  Figures f;
  for (int i = 0; i <= repeats; ++i) {  // the first turn warms up
    for (bool on : {false, true}) {
      if (!b.SetPrepareSpeech(on) || !b.Settle()) {
        std::fprintf(stderr, "cannot switch PrepareSpeech\n%s", plugin.Host().LogText().c_str());
        return false;
      }
      const double idleGap = b.IdleGap(3000);  // quick texts are prepared meanwhile
      double gap = 0;
      double cpu = 0;
      const double typed = b.Typed(gap, cpu);
      const bool settled = b.Settle();
      const double quick = b.QuickText();
      const bool settledQuick = b.Settle();
      const double longSentence = b.LongSentence();
      if (!b.Settle() || !settled || !settledQuick || typed < 0 || quick < 0 ||
          longSentence < 0) {
        std::fprintf(stderr, "run %d failed\n%s", i, plugin.Host().LogText().c_str());
        return false;
      }
      if (i == 0) continue;
      (on ? f.typedOn : f.typedOff).push_back(typed);
      (on ? f.quickOn : f.quickOff).push_back(quick);
      (on ? f.longOn : f.longOff).push_back(longSentence);
      (on ? f.cpuOn : f.cpuOff).push_back(cpu);
      if (on) {
        f.gapsPreparing.push_back(gap);
        f.gapsIdle.push_back(idleGap);
      }
    }
  }
  plugin.Stop();

  std::printf("voice %s, %d runs each, in turns (ms)\n", hostsim::ToUtf8(voice).c_str(), repeats);
  PrintRuns("(a) typed, on:", f.typedOn);
  PrintRuns("(a) typed, off:", f.typedOff);
  PrintRuns("(b) quick text, on:", f.quickOn);
  PrintRuns("(b) quick text, off:", f.quickOff);
  PrintRuns("(c) 40-word sentence, on:", f.longOn);
  PrintRuns("(c) 40-word sentence, off:", f.longOff);
  PrintRatio("(a) on / off:", f.typedOn, f.typedOff, 0.1);
  PrintRatio("(b) on / off:", f.quickOn, f.quickOff, 0.1);
  PrintRatio("(c) on / off:", f.longOn, f.longOff, 0.5);
  PrintRuns("loop gap while preparing:", f.gapsPreparing);
  PrintRuns("loop gap idle:", f.gapsIdle);
  std::printf("  longest gap while preparing %.1f ms, idle %.1f ms (goal: at most idle + 20)\n",
              *std::max_element(f.gapsPreparing.begin(), f.gapsPreparing.end()),
              *std::max_element(f.gapsIdle.begin(), f.gapsIdle.end()));
  PrintRuns("CPU over (a), on:", f.cpuOn);
  PrintRuns("CPU over (a), off:", f.cpuOff);
  std::printf("  CPU time of preparations thrown away, per typed text: %.0f ms\n",
              bench::Median(f.cpuOn) - bench::Median(f.cpuOff));
  std::fflush(stdout);
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: parlix-prepare-bench PARLIX_DLL LIBRARY_DIR REPEATS VOICE_DIR "
                         "[VOICE_DIR...]\n");
    return 2;
  }
  const int repeats = std::max(1, _wtoi(argv[3]));
  std::printf("(a) \"%s\" typed at 10 words a minute, Enter 1 s after it; (b) a click on the "
              "quick text \"%s\"; (c) a first sentence of 40 words sent at once\n",
              hostsim::ToUtf8(kTyped).c_str(), hostsim::ToUtf8(kQuickText).c_str());
  int status = 0;
  for (int i = 4; i < argc; ++i) {
    if (!RunVoice(argv[1], argv[2], argv[i], repeats)) status = 1;
  }
  return status;
}
