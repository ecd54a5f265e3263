// Main job benchmark (not a test): the time from Enter in the plug-in's input
// box to the host's "PlayAudioFile" request, against the bare library
// synthesis of the same text with the same voice up to the moment the library
// hands over its first sentence (the plug-in plays a text from its first
// sentence on), in turns in one run.
//
// The plug-in runs from the built DLL in the host simulator (with one
// established call); the bare synthesis calls sherpa-onnx on this thread
// through the project's own speech engine code, with the engine configuration
// the plug-in builds for the voice it found by itself. Both use the same
// library files in the plug-in's data directory, so one copy of the library
// serves both (the two never run at the same time).
//
// THREADS (0: the plug-in's default) sets the library's thread count for both
// sides through the plug-in's settings file.
//
//   parlix-enter-bench PARLIX_DLL LIBRARY_DIR VOICE_DIR [REPEATS [THREADS]]
#include "BareSynthesis.h"
#include "BenchSupport.h"
#include "UiDriver.h"
#include "resource.h"

#include "speech/worker/SpeechWorker.h"
#include "util/text/TextUtil.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench::MessageLoop;
using bench::NowMs;

// A typical message typed during a call: a few sentences (the speech
// benchmark's text).
constexpr wchar_t kText[] =
    L"Hello, this is Anna speaking through my computer. I can hear you well, but I cannot "
    L"speak myself. Please give me a moment to type my answers. Could you repeat the date of "
    L"the appointment? Thank you very much for your patience.";
// Before each timed run the machine gets a moment to itself: onnxruntime's
// pool threads spin for a while after a run, and the previous run's file
// writing and window updates settle.
constexpr double kRestMs = 300;
constexpr double kRunTimeoutMs = 120000;  // guards hangs only

// Where the time of one run through the plug-in went, in milliseconds from
// Enter.
struct PluginRun {
  double total = -1;         // to the "PlayAudioFile" request; negative on failure
  double enterHandled = 0;   // the Enter key's handling returned (UI thread)
  double resultPosted = 0;   // the worker posted the first sentence (message time, 1 ms steps)
  double resultTaken = 0;    // the UI thread took it from its queue
  double callChosen = 0;     // the "GetCallAudioState" request that picks the call,
                             // made once the WAV file is written
};

// Notes when the speech result reached the plug-in's message window.
// The bench is built from the same code as the DLL, so it can read the
// posted result (before the plug-in's window takes it) to see the text's
// last part, which tells that the worker is done with the text.
struct ResultWatch {
  DWORD enterTick = 0;
  double enter = 0;
  double posted = 0;
  double taken = 0;
  bool lastPartSeen = false;

  void Observe(const MSG& msg) {
    if (msg.message != parlix::WM_SPEECH_RESULT) return;
    wchar_t name[64] = {};
    GetClassNameW(msg.hwnd, name, 64);
    if (std::wstring(name) != hostsim::parlix_ui::kMessageWindowClass) return;
    if (reinterpret_cast<const parlix::SpeechResult*>(msg.lParam)->lastPart) lastPartSeen = true;
    if (taken != 0) return;
    taken = NowMs() - enter;
    posted = static_cast<double>(static_cast<LONG>(msg.time - enterTick));
  }
};

// The arrival of the "GetCallAudioState" request that chose the call for the
// speech: the last one before the speech file's "PlayAudioFile". The typing
// sound asks for the call's state too, while the text is typed.
double CallChosenArrival(bench::PluginBench& plugin) {
  const int64_t speech = plugin.SpeechFileArrival();
  double chosen = 0;
  for (const hostsim::HostRequest& request : plugin.Host().RequestsFor("GetCallAudioState")) {
    if (request.arrival <= speech) chosen = bench::CounterToMs(request.arrival);
  }
  return chosen;
}

// Types the text, presses Enter and measures until the host got
// "PlayAudioFile" for the speech file; then Stop brings the plug-in back to
// idle, and the worker ends the sentence it was making (its cancelled last
// part arrives), so that it does not run alongside the bare synthesis.
PluginRun RunThroughPlugin(bench::PluginBench& plugin, MessageLoop& loop) {
  PluginRun run;
  HWND input = plugin.Control(IDC_INPUT_BOX);
  plugin.Host().ClearRecords();
  hostsim::TypeText(input, kText);
  ResultWatch watch;
  loop.SetObserver([&watch](const MSG& msg) { watch.Observe(msg); });
  watch.enterTick = GetTickCount();
  const double enter = NowMs();
  watch.enter = enter;
  hostsim::PressEnter(input);
  run.enterHandled = NowMs() - enter;
  const bool played =
      loop.RunUntil([&] { return plugin.SpeechFileArrival() != 0; }, kRunTimeoutMs);
  if (!played) {
    loop.SetObserver(nullptr);
    return run;
  }
  run.total = bench::CounterToMs(plugin.SpeechFileArrival()) - enter;
  run.resultPosted = watch.posted;
  run.resultTaken = watch.taken;
  run.callChosen = CallChosenArrival(plugin) - enter;
  HWND stop = plugin.Control(IDC_STOP_BUTTON);
  hostsim::ClickButton(stop);
  if (!loop.RunUntil([&] { return !IsWindowEnabled(stop) && watch.lastPartSeen; },
                     kRunTimeoutMs)) {
    run.total = -1;
  }
  loop.SetObserver(nullptr);
  return run;
}

void PrintRuns(const char* label, const std::vector<double>& values, const char* format) {
  std::printf("%s", label);
  for (double value : values) std::printf(format, value);
  std::printf("\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: parlix-enter-bench PARLIX_DLL LIBRARY_DIR VOICE_DIR [REPEATS [THREADS]]\n");
    return 2;
  }
  const bench::InstallSources sources{argv[1], argv[2], argv[3], L""};
  const int repeats = argc > 4 ? std::max(1, _wtoi(argv[4])) : 11;
  const int threads = argc > 5 ? std::max(0, _wtoi(argv[5])) : 0;

  MessageLoop loop;
  bench::PluginBench plugin(sources);
  if (threads > 0) {
    plugin.SetSettingsFile("{\"Tts\": {\"NumThreads\": " + std::to_string(threads) + "}}");
  }
  if (!plugin.Start(loop)) return 1;
  bench::BareSynthesis bare;
  if (!bare.Load(plugin.DataDir(), threads)) {
    std::fprintf(stderr, "bare synthesis: %s\n", bare.Error().c_str());
    return 1;
  }
  const std::string text = parlix::WideToUtf8(kText);

  std::vector<double> pluginMs;
  std::vector<double> bareMs;
  std::vector<double> bareTotalMs;
  size_t speechSamples = 0;
  std::vector<double> ratios;
  std::vector<double> enterMs;
  std::vector<double> postedMs;
  std::vector<double> takenMs;
  std::vector<double> chosenMs;
  for (int i = 0; i <= repeats; ++i) {  // the first turn warms both up
    loop.RunFor(kRestMs);
    const PluginRun run = RunThroughPlugin(plugin, loop);
    const double throughPlugin = run.total;
    loop.RunFor(kRestMs);
    const bench::BareRun bareRun = bare.Run(text);
    const double direct = bareRun.firstSentenceMs;
    speechSamples = bench::TotalSamples(bareRun);
    if (throughPlugin < 0 || bareRun.totalMs < 0) {
      std::fprintf(stderr, "run %d failed: %s\n%s", i, bare.Error().c_str(),
                   plugin.Host().LogText().c_str());
      return 1;
    }
    if (i == 0) continue;
    pluginMs.push_back(throughPlugin);
    bareMs.push_back(direct);
    bareTotalMs.push_back(bareRun.totalMs);
    ratios.push_back(throughPlugin / direct);
    enterMs.push_back(run.enterHandled);
    postedMs.push_back(run.resultPosted);
    takenMs.push_back(run.resultTaken);
    chosenMs.push_back(run.callChosen);
  }
  plugin.Stop();

  std::printf("text of %u characters (%.1f s of speech), %d runs each, in turns, "
              "%d library thread(s)%s\n",
              static_cast<unsigned>(text.size()),
              bare.SampleRate() > 0 ? static_cast<double>(speechSamples) / bare.SampleRate() : 0.0,
              repeats, bare.Threads(), threads > 0 ? "" : " (the plug-in's default)");
  PrintRuns("Enter to PlayAudioFile, ms:  ", pluginMs, " %.1f");
  PrintRuns("bare, first sentence, ms:    ", bareMs, " %.1f");
  PrintRuns("ratios:                      ", ratios, " %.3f");
  std::printf("Enter to PlayAudioFile (median): %.1f ms\n", bench::Median(pluginMs));
  std::printf("  its steps from Enter (medians): Enter key handled %.1f ms, first sentence posted "
              "%.0f ms, taken from the queue %.1f ms, WAV file written and call chosen %.1f ms\n",
              bench::Median(enterMs), bench::Median(postedMs), bench::Median(takenMs),
              bench::Median(chosenMs));
  std::printf("bare synthesis to its first sentence (median): %.1f ms (the whole text: %.1f ms)\n",
              bench::Median(bareMs), bench::Median(bareTotalMs));
  std::printf("ratio Enter to PlayAudioFile / bare synthesis to its first sentence (median of the "
              "turns): %.3f (goal <= 1.10)\n",
              bench::Median(ratios));
  return 0;
}
