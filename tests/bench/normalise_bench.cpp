// Normaliser benchmark (not a test): a call text of 200 characters full of
// numbers, times, money and shorthand normalised for an English voice,
// against the same text through the pronunciations alone (what every text
// already went through before it reached the library) and against the
// normaliser on a text of plain words, in turns in one run. Prints the median
// time of each and their ratios.
//
//   parlix-normalise-bench [ROUNDS]
#include "BenchTiming.h"
#include "normalise/Normaliser.h"
#include "settings/Pronunciations.h"
#include "util/text/TextUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench::Median;
using bench::NowMs;

// 200 characters.
const char kCallText[] =
    "Call Dr. Brown on 555-123-4567 at 10:05 tmrw, appt is Jan 5th. It's $12.49, "
    "2.5 mg every 6 hrs, ZIP 90210, 15% off 2,400 tickets, flight LH 442; "
    "mail anna.smith@example.com asap, thx, see you 3/12 pls";
const char kPlainText[] =
    "Hello, this is Anna speaking through my computer. I can hear you well, but I "
    "cannot speak myself. Please give me a moment to type my answers, and thank you "
    "for your patience with me today, dear friend.";
constexpr int kCallsPerTurn = 200;

template <typename Work>
double MicrosecondsPerCall(Work work) {
  const double start = NowMs();
  for (int i = 0; i < kCallsPerTurn; ++i) work();
  return (NowMs() - start) * 1000.0 / kCallsPerTurn;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 50;
  const parlix::SpeechLanguage english = parlix::LanguageFromCode("en_US");
  const std::wstring typed = parlix::Utf8ToWide(kCallText);
  const std::vector<parlix::Pronunciation> pronunciations = {{"Nguyen", "Win"},
                                                             {"Siobhan", "Shivawn"}};
  size_t sink = 0;
  std::vector<double> normalised, pronounced, plain;
  for (int round = 0; round < rounds; ++round) {
    normalised.push_back(MicrosecondsPerCall(
        [&] { sink += parlix::NormaliseForSpeech(kCallText, english).size(); }));
    pronounced.push_back(MicrosecondsPerCall(
        [&] { sink += parlix::TextForSpeech(typed, pronunciations).size(); }));
    plain.push_back(MicrosecondsPerCall(
        [&] { sink += parlix::NormaliseForSpeech(kPlainText, english).size(); }));
  }
  const double n = Median(normalised), p = Median(pronounced), w = Median(plain);
  std::printf("text of %u characters: %s\n", static_cast<unsigned>(sizeof(kCallText) - 1),
              kCallText);
  std::printf("normalised as: %s\n", parlix::NormaliseForSpeech(kCallText, english).c_str());
  std::printf("median of %d rounds of %d calls each:\n", rounds, kCallsPerTurn);
  std::printf("  normalising the call text:          %8.1f us (%.3f ms)\n", n, n / 1000.0);
  std::printf("  pronunciations on the same text:    %8.1f us  (normalising takes %.1fx)\n", p,
              p > 0 ? n / p : 0.0);
  std::printf("  normalising 200 characters of words: %7.1f us  (numbers cost %.1fx)\n", w,
              w > 0 ? n / w : 0.0);
  std::printf("(%zu characters made)\n", sink);
  return 0;
}
