// Soak benchmark (not a test): many short texts put into the plug-in's input
// box, sent with Enter and spoken into a simulated call, one after another;
// each plays in real time and ends before the next is sent. Reports what the process holds
// (USER and GDI objects, windows, handles, threads, memory) at the start,
// after a warm-up, along the way and at the end, with the growth, and the
// longest gap of the UI thread's message loop against the idle loop.
//
// The plug-in is reached only through the built DLL; the simulator keeps no
// recordings and its request records are cleared after every text, so what
// grows is the plug-in's (and the system's and the library's on its behalf).
// The history text grows by one line per text up to its limit of 65,536
// units; the growth is reported for the texts before and after it reached the
// limit.
//
//   parlix-soak-bench PARLIX_DLL LIBRARY_DIR VOICE_DIR [TEXTS]
#include "BenchSupport.h"
#include "UiDriver.h"
#include "resource.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

using bench::MessageLoop;
using bench::NowMs;

// Short replies as typed during a call.

const wchar_t* const kTexts[] = {
    L"Yes, that works for me, thank you.",
    L"No, I am sorry, that is not right.",
    L"One moment please, I am typing.",
    L"Could you say that again, please?",
    L"I will check that and call you back.",
    L"Please send me the details by email.",
    L"That is correct, the address is right.",
    L"Thank you for your help, goodbye.",
};
constexpr size_t kTextCount = sizeof(kTexts) / sizeof(kTexts[0]);
// The voice is installed under a name as long as those of real Piper voices
// (such as "vits-piper-de_DE-thorsten_emotional-medium"), which the history
// shows before each line without "vits-piper-": a line then takes about 83
// units with its time, and the history reaches its limit after about 780
// texts, so that the soak's last 200 or so show what grows once it trims.
constexpr wchar_t kVoiceName[] = L"vits-piper-en_US-parlix-test-long-voice-name";
constexpr int kWarmUpTexts = 10;
constexpr int kRows = 10;                  // figures along the way
constexpr size_t kTopSizes = 4;
constexpr double kIdleMs = 3000;
constexpr double kTickerStartMs = 1000;
constexpr double kItemTimeoutMs = 60000;  // guards hangs only
constexpr size_t kHistoryLimit = 65536;
constexpr size_t kLineRoom = 100;  // more than any line of the soak

struct SoakState {
  bench::PluginBench* plugin = nullptr;
  MessageLoop loop;
  // The longest gaps with what came before them, while the history was below
  // its limit and once it trims lines.
  double longestGapBelowLimit = 0;
  std::string causeBelowLimit;
  double longestGapAtLimit = 0;
  std::string causeAtLimit;
  int failures = 0;
  std::set<std::string> logLines;  // distinct lines the plug-in logged
};

size_t HistoryUnits(bench::PluginBench& plugin) {
  return static_cast<size_t>(GetWindowTextLengthW(plugin.Control(IDC_HISTORY_LOG)));
}

// The next line trims the history.
bool HistoryFull(bench::PluginBench& plugin) {
  return HistoryUnits(plugin) + kLineRoom >= kHistoryLimit;
}

// Puts one text into the input box as a paste does, presses Enter and waits
// until it has been played into the call and its history line written (the
// Stop button is disabled again). Typing key by key would cost about 30 ms a
// character under emulation (the EDIT control's work), doubling the soak.
void SpeakOne(SoakState& state, const wchar_t* text) {
  bench::PluginBench& plugin = *state.plugin;
  HWND input = plugin.Control(IDC_INPUT_BOX);
  HWND stop = plugin.Control(IDC_STOP_BUTTON);
  const bool atLimit = HistoryFull(plugin);
  SendMessageW(input, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
  state.loop.ResetLongestGap();
  state.loop.Restart("the Enter key");  // its handling belongs to the loop
  hostsim::PressEnter(input);
  const bool done = state.loop.RunUntil(
      [&] { return plugin.SpeechFileArrival() != 0 && !IsWindowEnabled(stop); }, kItemTimeoutMs);
  double& longest = atLimit ? state.longestGapAtLimit : state.longestGapBelowLimit;
  std::string& cause = atLimit ? state.causeAtLimit : state.causeBelowLimit;
  if (state.loop.LongestGap() > longest) {
    longest = state.loop.LongestGap();
    cause = state.loop.LongestGapCause();
  }
  if (!done) ++state.failures;
  for (const std::string& line : plugin.Host().LogLines()) state.logLines.insert(line);
  plugin.Host().ClearRecords();
}

// The figures once the history is full; `text` is -1 until then.
struct LimitReached {
  int text = -1;  // texts spoken after the warm-up
  bench::ProcessFigures figures;
  bench::HeapCensus* heaps = nullptr;
};

void SpeakMany(SoakState& state, int from, int to, LimitReached& limit) {
  for (int i = from; i < to; ++i) {
    SpeakOne(state, kTexts[static_cast<size_t>(i) % kTextCount]);
    if (limit.text < 0 && HistoryFull(*state.plugin)) {
      limit.text = i + 1 - kWarmUpTexts;
      limit.figures = bench::MeasureProcess();
      limit.heaps->Take();
      char label[32];
      std::snprintf(label, sizeof(label), "history full after %d", limit.text);
      bench::PrintFiguresRow(label, limit.figures, HistoryUnits(*state.plugin));
    }
  }
}

void PrintPhase(const char* title, int texts, const bench::ProcessFigures& from,
                const bench::HeapCensus& fromHeaps, const bench::ProcessFigures& to,
                const bench::HeapCensus& toHeaps) {
  const double heapBytes = static_cast<double>(to.heapBusy) - static_cast<double>(from.heapBusy);
  std::printf("%s, %d texts (heap %+.0f bytes a text):\n", title, texts,
              texts > 0 ? heapBytes / texts : 0.0);
  bench::PrintGrowth("  figures", from, to);
  toHeaps.PrintGrowthSince(fromHeaps, kTopSizes);
}

size_t Count(const std::wstring& text, const std::wstring& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: parlix-soak-bench PARLIX_DLL LIBRARY_DIR VOICE_DIR [TEXTS]\n");
    return 2;
  }
  const bench::InstallSources sources{argv[1], argv[2], argv[3], kVoiceName};
  const int texts = argc > 4 ? std::max(1, _wtoi(argv[4])) : 1000;

  // Their tables exist before any figure is taken.
  bench::HeapCensus baselineHeaps;
  bench::HeapCensus limitHeaps;
  bench::HeapCensus endHeaps;
  LimitReached limit;
  limit.heaps = &limitHeaps;
  bench::PluginBench plugin(sources);
  SoakState state;
  state.plugin = &plugin;
  plugin.Host().SetCallRecordsKept(false);
  const bench::ProcessFigures beforeLoad = bench::MeasureProcess();
  if (!plugin.Start(state.loop)) return 1;
  plugin.Host().ClearRecords();

  const bench::ProcessFigures atStart = bench::MeasureProcess();
  const bench::Ticker ticker;
  // The idle figure starts once the ticks arrive (a new thread takes a while
  // to run under emulation).
  state.loop.RunFor(kTickerStartMs);
  state.loop.ResetLongestGap();
  state.loop.RunFor(kIdleMs);
  const double idleGap = state.loop.LongestGap();

  SpeakMany(state, 0, kWarmUpTexts, limit);
  std::printf("%d texts after a warm-up of %d, into call %u, each played in real time\n", texts,
              kWarmUpTexts, static_cast<unsigned>(bench::PluginBench::kCall));
  bench::PrintFiguresHeader();
  bench::PrintFiguresRow("before the plug-in", beforeLoad, 0);
  bench::PrintFiguresRow("at start (voice loaded)", atStart, 0);
  const bench::ProcessFigures baseline = bench::MeasureProcess();
  baselineHeaps.Take();
  bench::PrintFiguresRow("after the warm-up", baseline, HistoryUnits(plugin));

  const double start = NowMs();
  const int step = std::max(1, texts / kRows);
  bench::ProcessFigures last = baseline;
  for (int done = 0; done < texts;) {
    const int next = std::min(texts, done + step);
    SpeakMany(state, kWarmUpTexts + done, kWarmUpTexts + next, limit);
    done = next;
    last = bench::MeasureProcess();
    char label[32];
    std::snprintf(label, sizeof(label), "after %d", done);
    bench::PrintFiguresRow(label, last, HistoryUnits(plugin));
  }
  const double elapsed = NowMs() - start;
  endHeaps.Take();
  const std::wstring historyText = hostsim::WindowText(plugin.Control(IDC_HISTORY_LOG));
  plugin.Stop();
  bench::PrintFiguresRow("after plug-in stop", bench::MeasureProcess(), 0);

  bench::PrintGrowth("growth from the warm-up to the end", baseline, last);
  bench::PrintGrowth("growth from the start to the end  ", atStart, last);
  if (limit.text < 0) {
    PrintPhase("growth from the warm-up to the end, history below its limit", texts, baseline,
               baselineHeaps, last, endHeaps);
  } else {
    PrintPhase("growth while the history grew to its limit", limit.text, baseline, baselineHeaps,
               limit.figures, limitHeaps);
    PrintPhase("growth with the history at its limit", texts - limit.text, limit.figures,
               limitHeaps, last, endHeaps);
  }
  std::printf("soak: %.0f s for %d texts (%.2f s per text); %d did not finish in time\n",
              elapsed / 1000.0, texts, elapsed / 1000.0 / texts, state.failures);
  std::printf("history at the end: %u units, %u lines, %u error lines, %u stopped\n",
              static_cast<unsigned>(historyText.size()),
              static_cast<unsigned>(Count(historyText, L"\r\n")),
              static_cast<unsigned>(Count(historyText, L"] ! ")),
              static_cast<unsigned>(Count(historyText, L"[stopped]")));
  std::printf("plug-in log lines during the texts (distinct): %u\n",
              static_cast<unsigned>(state.logLines.size()));
  for (const std::string& line : state.logLines) std::printf("  %s", line.c_str());
  std::printf("longest message loop gap, idle:                        %.1f ms\n", idleGap);
  std::printf("longest message loop gap, texts, history below limit:  %.1f ms, after %s\n",
              state.longestGapBelowLimit, state.causeBelowLimit.c_str());
  std::printf("longest message loop gap, texts, history at its limit: %.1f ms, after %s\n",
              state.longestGapAtLimit,
              state.causeAtLimit.empty() ? "-" : state.causeAtLimit.c_str());
  return state.failures == 0 ? 0 : 1;
}
