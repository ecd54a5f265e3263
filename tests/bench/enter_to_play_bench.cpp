// Main job benchmark (not a test): the time from Enter in the plug-in's input
// box to the host's "PlayAudioFile" request, against the bare library
// synthesis of the same text with the same voice, in turns in one run.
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
#include "BenchSupport.h"
#include "UiDriver.h"
#include "resource.h"

#include "settings/Settings.h"
#include "speech/SpeechEngine.h"
#include "speech/SpeechLibrary.h"
#include "speech/SpeechWorker.h"
#include "util/TextUtil.h"
#include "voices/InstalledVoices.h"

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

// The bare side: the voice the plug-in found, loaded by this program's own
// copy of the engine code with the plug-in's settings.
class BareSynthesis {
 public:
  bool Load(const std::wstring& dataDir, int threads) {
    const std::vector<parlix::VoiceConfig> voices = parlix::ScanInstalledVoices(dataDir);
    if (voices.empty()) {
      error_ = "no voice in the data directory";
      return false;
    }
    voice_ = voices.front();
    parlix::Settings settings;  // what the plug-in uses without a settings file
    if (threads > 0) settings.NumThreads = threads;
    const parlix::EngineConfig config = parlix::BuildEngineConfig(voice_, settings, dataDir);
    threads_ = config.numThreads;
    if (parlix::LoadSpeechLibrary(config.libraryDir, error_) != parlix::kLibraryLoaded) {
      return false;
    }
    return parlix::LoadModel(engine_, config, error_) == parlix::kModelLoaded;
  }

  // Milliseconds of one synthesis; negative on failure.
  double Run(const std::string& text) {
    std::vector<int16_t> samples;
    const double start = NowMs();
    const int32_t code = parlix::GenerateSpeech(engine_, text, voice_.SpeakerId,
                                                static_cast<float>(voice_.Speed), nullptr,
                                                samples, error_);
    const double elapsed = NowMs() - start;
    samples_ = samples.size();
    return code == parlix::kGenerateDone ? elapsed : -1.0;
  }

  const std::string& Error() const { return error_; }
  int Threads() const { return threads_; }
  size_t Samples() const { return samples_; }
  int SampleRate() const { return engine_.sampleRate; }

 private:
  parlix::VoiceConfig voice_;
  parlix::SpeechEngine engine_;
  std::string error_;
  int threads_ = 0;
  size_t samples_ = 0;
};

// Where the time of one run through the plug-in went, in milliseconds from
// Enter.
struct PluginRun {
  double total = -1;         // to the "PlayAudioFile" request; negative on failure
  double enterHandled = 0;   // the Enter key's handling returned (UI thread)
  double resultPosted = 0;   // the worker posted the speech result (message time, 1 ms steps)
  double resultTaken = 0;    // the UI thread took it from its queue
  double callChosen = 0;     // the "GetCallAudioState" request that picks the call,
                             // made once the WAV file is written
};

// Notes when the speech result reached the plug-in's message window.
struct ResultWatch {
  DWORD enterTick = 0;
  double enter = 0;
  double posted = 0;
  double taken = 0;

  void Observe(const MSG& msg) {
    if (taken != 0 || msg.message != parlix::WM_SPEECH_RESULT) return;
    wchar_t name[64] = {};
    GetClassNameW(msg.hwnd, name, 64);
    if (std::wstring(name) != hostsim::parlix_ui::kMessageWindowClass) return;
    taken = NowMs() - enter;
    posted = static_cast<double>(static_cast<LONG>(msg.time - enterTick));
  }
};

// The arrival of the first request of the method since the records were cleared.
double FirstArrival(bench::PluginBench& plugin, const char* method) {
  const std::vector<hostsim::HostRequest> requests = plugin.Host().RequestsFor(method);
  return requests.empty() ? 0.0 : bench::CounterToMs(requests.front().arrival);
}

// Types the text, presses Enter and measures until the host got
// "PlayAudioFile" for the speech file; then Stop brings the plug-in back to
// idle.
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
  loop.SetObserver(nullptr);
  if (!played) return run;
  run.total = bench::CounterToMs(plugin.SpeechFileArrival()) - enter;
  run.resultPosted = watch.posted;
  run.resultTaken = watch.taken;
  run.callChosen = FirstArrival(plugin, "GetCallAudioState") - enter;
  HWND stop = plugin.Control(IDC_STOP_BUTTON);
  hostsim::ClickButton(stop);
  if (!loop.RunUntil([&] { return !IsWindowEnabled(stop); }, kRunTimeoutMs)) run.total = -1;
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
  BareSynthesis bare;
  if (!bare.Load(plugin.DataDir(), threads)) {
    std::fprintf(stderr, "bare synthesis: %s\n", bare.Error().c_str());
    return 1;
  }
  const std::string text = parlix::WideToUtf8(kText);

  std::vector<double> pluginMs;
  std::vector<double> bareMs;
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
    const double direct = bare.Run(text);
    if (throughPlugin < 0 || direct < 0) {
      std::fprintf(stderr, "run %d failed: %s\n%s", i, bare.Error().c_str(),
                   plugin.Host().LogText().c_str());
      return 1;
    }
    if (i == 0) continue;
    pluginMs.push_back(throughPlugin);
    bareMs.push_back(direct);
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
              bare.SampleRate() > 0 ? static_cast<double>(bare.Samples()) / bare.SampleRate() : 0.0,
              repeats, bare.Threads(), threads > 0 ? "" : " (the plug-in's default)");
  PrintRuns("Enter to PlayAudioFile, ms:  ", pluginMs, " %.1f");
  PrintRuns("bare synthesis, ms:          ", bareMs, " %.1f");
  PrintRuns("ratios:                      ", ratios, " %.3f");
  std::printf("Enter to PlayAudioFile (median): %.1f ms\n", bench::Median(pluginMs));
  std::printf("  its steps from Enter (medians): Enter key handled %.1f ms, speech result posted "
              "%.0f ms, taken from the queue %.1f ms, WAV file written and call chosen %.1f ms\n",
              bench::Median(enterMs), bench::Median(postedMs), bench::Median(takenMs),
              bench::Median(chosenMs));
  std::printf("bare synthesis (median):         %.1f ms\n", bench::Median(bareMs));
  std::printf("ratio Enter to PlayAudioFile / bare synthesis (median of the turns): %.3f "
              "(goal <= 1.10)\n",
              bench::Median(ratios));
  return 0;
}
