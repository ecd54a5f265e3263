// Streamed speech benchmark (not a test): how soon the first words of a long
// text reach the call, and how long the pauses between its sentences are.
// In one run and in turns it measures
//  (1) Enter to the first "PlayAudioFile" of a six-sentence text,
//  (2) Enter to the "PlayAudioFile" of that text's first sentence alone,
//  (3) the bare synthesis of the whole six-sentence text (the project's
//      engine code on this thread, as the plug-in waited for it before it
//      played sentence by sentence),
// and, in the simulated call's recording of each six-sentence text, the
// pauses between its sentences beyond those the library made itself.
//
// It needs a voice that synthesises about as slowly as a real one (the
// generated heavy Piper-style voice): with the tiny test voices synthesis is
// so fast that there is nothing to gain. The plug-in runs from the built DLL
// in the host simulator with one established call and its default settings.
//
//   parlix-first-words-bench PARLIX_DLL LIBRARY_DIR VOICE_DIR [REPEATS]
#include "BareSynthesis.h"
#include "BenchSupport.h"
#include "SpokenParts.h"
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

constexpr wchar_t kSixSentences[] =
    L"Hello, this is Anna speaking through my computer. I can hear you well, but I cannot "
    L"speak myself. Please give me a moment to type my answers. Could you repeat the date of "
    L"the appointment? I will write it down right away. Thank you very much for your patience.";
constexpr wchar_t kFirstSentence[] = L"Hello, this is Anna speaking through my computer.";
constexpr size_t kSentences = 6;
constexpr double kRestMs = 300;
constexpr double kRunTimeoutMs = 180000;  // guards hangs only

// One text through the plug-in: Enter to the first speech file, and the
// pauses between its parts in the call's recording.
struct SpokenRun {
  double firstFileMs = -1;
  size_t parts = 0;              // speech files played
  size_t otherFiles = 0;         // the typing sound, the silence: no parts
  std::vector<double> pausesMs;  // between the sounds of its parts, in order
  // For each pause: the next part had reached the plug-in before the file
  // before it ended. Otherwise the pause holds the wait for the synthesis
  // (the machine was too busy for the voice to keep up), which is not a
  // pause the plug-in adds.
  std::vector<bool> partReady;
};

// When each part of the text reached the plug-in's message window
// (GetTickCount, the simulator's clock).
struct PartWatch {
  std::vector<DWORD> arrivals;

  void Observe(const MSG& msg) {
    if (msg.message != parlix::WM_SPEECH_RESULT) return;
    wchar_t name[64] = {};
    GetClassNameW(msg.hwnd, name, 64);
    if (std::wstring(name) == hostsim::parlix_ui::kMessageWindowClass) {
      arrivals.push_back(GetTickCount());
    }
  }
};

// Whether each part after the first had arrived when the file before it ended.
std::vector<bool> PartsReady(const std::vector<hostsim::PlayedFile>& files,
                             const std::vector<DWORD>& arrivals) {
  std::vector<bool> ready;
  for (size_t k = 0; k + 1 < files.size() && k + 1 < arrivals.size(); ++k) {
    const DWORD end = files[k].startTick + files[k].durationMs;
    ready.push_back(static_cast<LONG>(arrivals[k + 1] - end) <= 0);
  }
  return ready;
}

// The text's speech files among those the call played: the typing sound (and
// the silence) the plug-in plays around a text are none of its parts.
std::vector<hostsim::PlayedFile> SpeechFiles(const std::vector<hostsim::PlayedFile>& files) {
  std::vector<hostsim::PlayedFile> speech;
  for (const hostsim::PlayedFile& file : files) {
    if (hostsim::IsSpeechFileName(file.name)) speech.push_back(file);
  }
  return speech;
}

// Types the text, presses Enter, measures until the host got "PlayAudioFile"
// for the first speech file, then lets the whole text play into the call.
SpokenRun SpeakThroughPlugin(bench::PluginBench& plugin, MessageLoop& loop, const wchar_t* text) {
  SpokenRun run;
  HWND input = plugin.Control(IDC_INPUT_BOX);
  HWND stop = plugin.Control(IDC_STOP_BUTTON);
  plugin.Host().ClearRecords();
  const size_t filesBefore = plugin.Host().Call(bench::PluginBench::kCall)->played.size();
  // As a paste puts it in: typing key by key is slow under emulation.
  SendMessageW(input, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
  PartWatch watch;
  loop.SetObserver([&watch](const MSG& msg) { watch.Observe(msg); });
  const double enter = NowMs();
  hostsim::PressEnter(input);
  const bool played =
      loop.RunUntil([&] { return plugin.SpeechFileArrival() != 0; }, kRunTimeoutMs);
  const double firstFile = bench::CounterToMs(plugin.SpeechFileArrival()) - enter;
  const bool ended = played && loop.RunUntil([&] { return !IsWindowEnabled(stop); }, kRunTimeoutMs);
  loop.SetObserver(nullptr);
  if (!ended) return run;
  const hostsim::CallRecord call = *plugin.Host().Call(bench::PluginBench::kCall);
  const std::vector<hostsim::PlayedFile> heardFiles(
      call.played.begin() + static_cast<std::ptrdiff_t>(filesBefore), call.played.end());
  const std::vector<hostsim::PlayedFile> files = SpeechFiles(heardFiles);
  run.otherFiles = heardFiles.size() - files.size();
  const hostsim::TextInCall heard = hostsim::ReadTextInCall(files, {}, 0, 0);
  run.parts = heard.parts.size();
  run.pausesMs = hostsim::PausesBetweenParts(call.recording, heard.parts);
  run.partReady = PartsReady(files, watch.arrivals);
  run.firstFileMs = firstFile;
  return run;
}

// The library's own pause between two sentences: the zeros that end the one
// and begin the other.
double LibraryPauseMs(const std::vector<int16_t>& before, const std::vector<int16_t>& after,
                      int sampleRate) {
  size_t zeros = 0;
  for (auto s = before.rbegin(); s != before.rend() && *s == 0; ++s) ++zeros;
  for (auto s = after.begin(); s != after.end() && *s == 0; ++s) ++zeros;
  return sampleRate > 0 ? zeros * 1000.0 / sampleRate : 0.0;
}

void PrintRuns(const char* label, const std::vector<double>& values, const char* format) {
  std::printf("%s", label);
  for (double value : values) std::printf(format, value);
  std::printf("\n");
}

double Largest(const std::vector<double>& values) {
  return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: parlix-first-words-bench PARLIX_DLL LIBRARY_DIR VOICE_DIR [REPEATS]\n");
    return 2;
  }
  const bench::InstallSources sources{argv[1], argv[2], argv[3], L""};
  const int repeats = argc > 4 ? std::max(1, _wtoi(argv[4])) : 5;

  MessageLoop loop;
  bench::PluginBench plugin(sources);
  if (!plugin.Start(loop)) return 1;
  bench::BareSynthesis bare;
  if (!bare.Load(plugin.DataDir(), 0)) {
    std::fprintf(stderr, "bare synthesis: %s\n", bare.Error().c_str());
    return 1;
  }
  const std::string text = parlix::WideToUtf8(kSixSentences);

  std::vector<double> sixMs, firstMs, bareMs, bareFirstMs, ratios, sooner;
  std::vector<double> addedPauses;
  std::vector<double> waitedPauses;  // the next part was still being made
  std::vector<double> libraryPauses;
  size_t speechSamples = 0;
  size_t otherFiles = 0;
  for (int i = 0; i <= repeats; ++i) {  // the first turn warms everything up
    loop.RunFor(kRestMs);
    const SpokenRun six = SpeakThroughPlugin(plugin, loop, kSixSentences);
    loop.RunFor(kRestMs);
    const SpokenRun first = SpeakThroughPlugin(plugin, loop, kFirstSentence);
    loop.RunFor(kRestMs);
    const bench::BareRun direct = bare.Run(text);
    if (six.firstFileMs < 0 || first.firstFileMs < 0 || direct.totalMs < 0 ||
        direct.sentences.size() != kSentences || six.parts != kSentences ||
        six.pausesMs.size() != kSentences - 1 || six.partReady.size() != kSentences - 1) {
      std::fprintf(stderr,
                   "run %d failed (%u speech parts played, %u pauses heard between them, %u "
                   "sentences made): %s\n%s",
                   i, static_cast<unsigned>(six.parts), static_cast<unsigned>(six.pausesMs.size()),
                   static_cast<unsigned>(direct.sentences.size()), bare.Error().c_str(),
                   plugin.Host().LogText().c_str());
      return 1;
    }
    if (i == 0) continue;
    sixMs.push_back(six.firstFileMs);
    firstMs.push_back(first.firstFileMs);
    bareMs.push_back(direct.totalMs);
    bareFirstMs.push_back(direct.firstSentenceMs);
    ratios.push_back(six.firstFileMs / first.firstFileMs);
    sooner.push_back(direct.totalMs / six.firstFileMs);
    speechSamples = bench::TotalSamples(direct);
    otherFiles += six.otherFiles + first.otherFiles;
    for (size_t k = 0; k < six.pausesMs.size(); ++k) {
      const double own =
          LibraryPauseMs(direct.sentences[k], direct.sentences[k + 1], bare.SampleRate());
      libraryPauses.push_back(own);
      if (six.partReady[k]) {
        addedPauses.push_back(six.pausesMs[k] - own);
      } else {
        waitedPauses.push_back(six.pausesMs[k] - own);
      }
    }
  }
  plugin.Stop();

  const double speechMs =
      bare.SampleRate() > 0 ? speechSamples * 1000.0 / bare.SampleRate() : 0.0;
  std::printf("six sentences of %u characters (%.1f s of speech), %d runs each, in turns, "
              "%d library thread(s) (the plug-in's default)\n",
              static_cast<unsigned>(text.size()), speechMs / 1000.0, repeats, bare.Threads());
  PrintRuns("(1) Enter to first PlayAudioFile, six sentences, ms: ", sixMs, " %.1f");
  PrintRuns("(2) Enter to PlayAudioFile, first sentence alone, ms:", firstMs, " %.1f");
  PrintRuns("(3) bare synthesis of the six sentences, ms:         ", bareMs, " %.1f");
  PrintRuns("(1) / (2):                                           ", ratios, " %.3f");
  std::printf("the voice's real-time factor: %.2f (bare synthesis / speech, median)\n",
              speechMs > 0 ? bench::Median(bareMs) / speechMs : 0.0);
  std::printf("(1) Enter to first PlayAudioFile, six sentences (median): %.1f ms\n",
              bench::Median(sixMs));
  std::printf("(2) Enter to PlayAudioFile, first sentence alone (median): %.1f ms\n",
              bench::Median(firstMs));
  std::printf("(3) bare synthesis of the six sentences (median): %.1f ms "
              "(to its first sentence: %.1f ms)\n",
              bench::Median(bareMs), bench::Median(bareFirstMs));
  std::printf("ratio (1) / (2) (median of the turns): %.3f (goal <= 1.25)\n",
              bench::Median(ratios));
  std::printf("first words sooner than when the whole text was awaited, (3) / (1) (median of the "
              "turns): %.2f times\n",
              bench::Median(sooner));
  std::printf("pauses between sentences in the call's recording: %u with the next sentence "
              "ready, added by the plug-in: median %.1f ms, largest %.1f ms (goal <= 350 ms); "
              "the library's own: largest %.1f ms\n",
              static_cast<unsigned>(addedPauses.size()), bench::Median(addedPauses),
              Largest(addedPauses), Largest(libraryPauses));
  std::printf("other files the call heard with these texts (the typing sound, the silence; no "
              "parts, their pauses not counted): %u\n",
              static_cast<unsigned>(otherFiles));
  if (!waitedPauses.empty()) {
    PrintRuns("pauses while the next sentence was still being made (the voice did not keep up), "
              "ms:",
              waitedPauses, " %.1f");
  }
  return 0;
}
