// Speech benchmark (not a test): measures, in one run,
//  1. the time from submitting a speak request to its last part arriving on
//     the message window, against the bare library call for the same text and
//     voice (ratio; the worker should add next to nothing), and
//  2. the longest time the UI thread's message loop went without a message
//     while the worker loaded a model and synthesised, against the same loop
//     with the plug-in idle.
//
//   parlix-speech-bench LIBRARY_DIR VOICE_DIR [REPEATS]
#include "settings/Settings.h"
#include "speech/SpeechEngine.h"
#include "speech/SpeechLibrary.h"
#include "speech/worker/SpeechWorker.h"
#include "util/text/TextUtil.h"
#include "voices/ModelDirectory.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace parlix;

namespace {

// A typical message typed during a call: a few sentences.
constexpr char kText[] =
    "Hello, this is Anna speaking through my computer. I can hear you well, but I cannot "
    "speak myself. Please give me a moment to type my answers. Could you repeat the date of "
    "the appointment? Thank you very much for your patience.";
constexpr UINT WM_TICK = WM_APP + 50;

double Now() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Receiver {
  HWND window = nullptr;
  std::unique_ptr<SpeechResult> last;
  double lastArrival = 0;
};
Receiver g_receiver;

LRESULT CALLBACK ReceiverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SPEECH_RESULT) {
    // A text's sentences come one by one; its result is complete with the
    // last part.
    std::unique_ptr<SpeechResult> result(reinterpret_cast<SpeechResult*>(lParam));
    if (!result->lastPart) return 0;
    g_receiver.lastArrival = Now();
    g_receiver.last = std::move(result);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Runs the message loop until a result arrives; returns the longest gap
// between two messages seen meanwhile (ticks arrive every 5 ms).
double WaitForResult(double timeoutMs) {
  g_receiver.last.reset();
  const double start = Now();
  double lastMessage = start;
  double longestGap = 0;
  MSG msg;
  while (!g_receiver.last && Now() - start < timeoutMs) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) break;
    const double now = Now();
    longestGap = std::max(longestGap, now - lastMessage);
    lastMessage = now;
    DispatchMessageW(&msg);
  }
  return longestGap;
}

double IdleLoopGap(double durationMs) {
  const double start = Now();
  double lastMessage = start;
  double longestGap = 0;
  MSG msg;
  while (Now() - start < durationMs && GetMessageW(&msg, nullptr, 0, 0)) {
    const double now = Now();
    longestGap = std::max(longestGap, now - lastMessage);
    lastMessage = now;
    DispatchMessageW(&msg);
  }
  return longestGap;
}

void Ticker(DWORD uiThread, std::atomic<bool>* stop) {
  while (!stop->load()) {
    PostThreadMessageW(uiThread, WM_TICK, 0, 0);
    Sleep(5);
  }
}

struct BareCall {
  const SpeechEngine* engine;
  std::vector<int16_t> samples;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: parlix-speech-bench LIBRARY_DIR VOICE_DIR [REPEATS]\n");
    return 2;
  }
  const std::wstring libraryDir = argv[1];
  const std::wstring voiceDir = argv[2];
  const int repeats = argc > 3 ? std::max(1, _wtoi(argv[3])) : 5;

  VoiceConfig voice;
  if (!DetectVoiceInDirectory(voiceDir, voiceDir, voice)) {
    std::fprintf(stderr, "no voice in %s\n", WideToUtf8(voiceDir).c_str());
    return 1;
  }
  Settings settings;
  settings.LibraryDir = WideToUtf8(libraryDir);
  // One library thread: the worker's model and the bare call's model are
  // both loaded, and onnxruntime's pool threads keep spinning for a while
  // after each run, which would make each side slow the other down.
  settings.NumThreads = 1;
  const EngineConfig config = BuildEngineConfig(voice, settings, voiceDir);

  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = ReceiverProc;
  windowClass.lpszClassName = L"ParlixBenchReceiver";
  RegisterClassW(&windowClass);
  g_receiver.window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0,
                                      HWND_MESSAGE, nullptr, nullptr, nullptr);
  std::atomic<bool> stopTicker{false};
  std::thread ticker(Ticker, GetCurrentThreadId(), &stopTicker);

  // Responsiveness: idle loop first, then the worker loading and speaking.
  const double idleGap = IdleLoopGap(3000);
  if (StartSpeechWorker(g_receiver.window, WM_SPEECH_RESULT) != kWorkerStarted) {
    std::fprintf(stderr, "worker did not start\n");
    return 1;
  }
  SpeechRequest load;
  load.kind = kRequestLoad;
  load.config = config;
  SubmitSpeechRequest(load);
  double busyGap = WaitForResult(300000);
  if (!g_receiver.last || g_receiver.last->status != kSpeechDone) {
    std::fprintf(stderr, "voice did not load: %s\n",
                 g_receiver.last ? g_receiver.last->error.c_str() : "no result");
    return 1;
  }

  // One text spoken while the ticks still arrive: the loop gap covers the
  // model load above and a synthesis.
  SpeechRequest speak;
  speak.kind = kRequestSpeak;
  speak.config = config;
  speak.text = kText;
  SubmitSpeechRequest(speak);
  busyGap = std::max(busyGap, WaitForResult(300000));
  stopTicker = true;
  ticker.join();

  // The same text through the worker and as a bare library call on this
  // thread, in turns, so that drift of the machine affects both alike; no
  // ticks now, so both have the machine to themselves. The two never run at
  // the same time, so one library serves both.
  std::string error;
  if (LoadSpeechLibrary(config.libraryDir, error) != kLibraryLoaded) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<double> workerMs;
  std::vector<double> bareMs;
  {
    SpeechEngine engine;
    if (LoadModel(engine, config, error) != kModelLoaded) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    for (int i = 0; i <= repeats; ++i) {  // the first turn warms both up
          const double submitted = Now();
      SubmitSpeechRequest(speak);
      WaitForResult(300000);
      if (!g_receiver.last || g_receiver.last->status != kSpeechDone) {
        std::fprintf(stderr, "speech failed\n");
        return 1;
      }
      const double roundTrip = g_receiver.lastArrival - submitted;
      std::vector<int16_t> samples;
      const double start = Now();
      GenerateSpeech(engine, kText, 0, 1.0f, nullptr, samples, error);
      const double bare = Now() - start;
      if (i > 0) {
        workerMs.push_back(roundTrip);
        bareMs.push_back(bare);
      }
    }
  }
  StopSpeechWorker();

  const double worker = Median(workerMs);
  const double bare = Median(bareMs);
  std::printf("voice: %s, text of %u characters, %d runs each, in turns, 1 library thread\n",
              WideToUtf8(voiceDir).c_str(), static_cast<unsigned>(sizeof(kText) - 1), repeats);
  std::printf("speak request round trip (median): %.1f ms\n", worker);
  std::printf("bare library call (median):        %.1f ms\n", bare);
  std::printf("ratio round trip / bare call:      %.3f (target <= 1.05)\n", worker / bare);
  std::printf("longest message loop gap, idle:            %.1f ms\n", idleGap);
  std::printf("longest message loop gap, load and speech: %.1f ms (target: no longer than idle)\n",
              busyGap);
  DestroyWindow(g_receiver.window);
  return 0;
}
