// Keystroke benchmark (not a test): a scripted week of calls typed by a
// simulated typist, counting the keys pressed against typing every
// character, side by side for recall alone, completion alone and both; then
// the time to find the offer for one keystroke with 5,000 learned words and
// 500 texts, against the script's own small vocabulary.
//
// The typist knows the text to send. Every character costs one key (a
// capital too, Shift+Enter for a line break too), Enter one more. With
// completion, after each character it looks at the offer, as the input box
// would show it (words/Completion, the box's own code), and presses Right
// only when the offer is exactly what comes next in its text; otherwise it
// types on. With recall, a text sent before costs Up as often as it lies
// back, then Enter; the typist takes the cheaper way. Every text sent must
// be the text of the script: a mismatch is reported, and would be a word
// spoken that the person did not choose. What is sent is learned as the
// plug-in learns it.
//
//   parlix-keystrokes-bench SCRIPT
#include "BenchTiming.h"
#include "resources/resource.h"
#include "settings/CurrentSettings.h"
#include "typing/Learning.h"
#include "window/MainWindow.h"
#include "entry/TextEntry.h"
#include "util/files/FileUtil.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"
#include "words/Completion.h"
#include "words/LearnedWords.h"
#include "words/WordsFile.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using parlix::CompletionIndex;
using parlix::LearnedWords;

struct Script {
  std::vector<std::wstring> quickTexts;
  std::vector<std::wstring> texts;
  size_t secondWeek = 0;  // index of the first text of the second week
};

bool ReadScript(const std::wstring& path, Script& script) {
  std::string bytes;
  if (!parlix::ReadWholeFile(path, bytes)) return false;
  const std::wstring all = parlix::Utf8ToWide(bytes);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find(L'\n', start);
    if (end == std::wstring::npos) end = all.size();
    std::wstring line = all.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (line.empty() || line[0] == L'#') continue;
    size_t escape;
    while ((escape = line.find(L"\\n")) != std::wstring::npos) line.replace(escape, 2, L"\n");
    if (line == L"week: 2") {
      script.secondWeek = script.texts.size();
    } else if (line.compare(0, 7, L"quick: ") == 0) {
      script.quickTexts.push_back(line.substr(7));
    } else {
      script.texts.push_back(line);
    }
  }
  return !script.texts.empty();
}

struct Typed {
  size_t keys = 0;
  size_t accepted = 0;  // offers taken with Right
  std::wstring sent;
};

// Types `text` with the offers of `index`; `timesMs` gets the time of each
// lookup when given.
Typed TypeWithCompletion(const CompletionIndex& index, const std::wstring& text,
                         std::vector<double>* timesMs = nullptr) {
  Typed typed;
  std::wstring offer;
  while (typed.sent.size() < text.size()) {
    const std::wstring rest = text.substr(typed.sent.size());
    if (!offer.empty() && rest.compare(0, offer.size(), offer) == 0) {
      typed.sent += offer;  // Right
      ++typed.keys;
      ++typed.accepted;
      offer.clear();
      continue;
    }
    const wchar_t c = rest[0];
    typed.sent += c;
    ++typed.keys;
    const double start = bench::NowMs();
    offer = parlix::OfferAfterTyping(index, offer, c == L'\n' ? L'\r' : c, typed.sent);
    if (timesMs != nullptr) timesMs->push_back(bench::NowMs() - start);
  }
  ++typed.keys;  // Enter
  return typed;
}

// Up presses that bring `text` back, or 0 when it was not sent before.
size_t UpsFor(const std::vector<std::wstring>& sent, const std::wstring& text) {
  for (size_t back = 0; back < sent.size(); ++back) {
    if (sent[sent.size() - 1 - back] == text) return back + 1;
  }
  return 0;
}

struct Totals {
  const char* name;
  bool recall;
  bool completion;
  size_t keys = 0;
  size_t secondWeekKeys = 0;
  size_t recalled = 0;
  size_t accepted = 0;
  size_t wrong = 0;
};

void Run(const Script& script, Totals& totals) {
  LearnedWords learned;
  std::vector<std::wstring> sent;
  for (size_t at = 0; at < script.texts.size(); ++at) {
    const std::wstring& text = script.texts[at];
    const CompletionIndex index = parlix::BuildCompletionIndex(&learned, script.quickTexts);
    size_t keys = text.size() + 1;
    std::wstring result = text;
    size_t accepted = 0;
    if (totals.completion) {
      const Typed typed = TypeWithCompletion(index, text);
      keys = typed.keys;
      result = typed.sent;
      accepted = typed.accepted;
    }
    const size_t ups = totals.recall ? UpsFor(sent, text) : 0;
    if (ups != 0 && ups + 1 < keys) {
      keys = ups + 1;
      result = text;
      accepted = 0;
      ++totals.recalled;
    }
    totals.keys += keys;
    if (script.secondWeek != 0 && at >= script.secondWeek) totals.secondWeekKeys += keys;
    totals.accepted += accepted;
    if (result != text) ++totals.wrong;
    sent.erase(std::remove(sent.begin(), sent.end(), text), sent.end());
    sent.push_back(text);
    parlix::LearnText(learned, text);
  }
}

// Made-up words and texts to fill the record to its bounds, with the skewed
// first letters of real words, so that some two-letter starts hold hundreds.
void FillToTheBounds(LearnedWords& learned) {
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const wchar_t firsts[] = L"ttttsssccppaaabbmmdfghilnorw";
  const wchar_t letters[] = L"etaoinshrdlucmfwypvbgk";
  std::vector<std::wstring> words;
  while (learned.words.size() < parlix::kMaxLearnedWords) {
    std::wstring word(1, firsts[next() % (sizeof(firsts) / sizeof(wchar_t) - 1)]);
    const size_t length = 3 + next() % 8;
    while (word.size() < length) word += letters[next() % (sizeof(letters) / sizeof(wchar_t) - 1)];
    words.push_back(word);
    parlix::CountWord(learned, word, 1 + next() % 20);
  }
  while (learned.texts.size() < parlix::kMaxLearnedTexts) {
    std::wstring text;
    for (size_t i = 0, count = 3 + next() % 8; i < count; ++i) {
      text += (i == 0 ? L"" : L" ") + words[next() % words.size()];
    }
    learned.texts.push_back(text);
  }
}

struct Timing {
  double meanMs = 0;
  double p99Ms = 0;
  double maxMs = 0;
  size_t lookups = 0;
};

Timing Summarize(std::vector<double> times) {
  Timing timing;
  timing.lookups = times.size();
  if (times.empty()) return timing;
  double sum = 0;
  for (double t : times) sum += t;
  std::sort(times.begin(), times.end());
  timing.meanMs = sum / static_cast<double>(times.size());
  timing.p99Ms = times[std::min(times.size() - 1, times.size() * 99 / 100)];
  timing.maxMs = times.back();
  return timing;
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

struct BoxTimes {
  std::vector<double> keystrokeMs;  // each character typed into the box
  std::vector<double> sendMs;       // Enter: learning, the words file saved
};

// The script typed into the plug-in's own input box, character by character
// (no offer accepted, the worst case for lookups), each text sent at its end.
void TypeIntoTheBox(const Script& script, bool learnWords, BoxTimes& times) {
  parlix::ChangeSettings([learnWords](parlix::Settings& s) { s.LearnWords = learnWords; });
  HWND box = parlix::MainWindowControl(IDC_INPUT_BOX);
  for (const std::wstring& text : script.texts) {
    for (wchar_t c : text) {
      const double start = bench::NowMs();
      SendMessageW(box, WM_CHAR, c == L'\n' ? L'\r' : c, 1);
      times.keystrokeMs.push_back(bench::NowMs() - start);
    }
    Pump();
    const double start = bench::NowMs();
    parlix::SendInputText();
    times.sendMs.push_back(bench::NowMs() - start);
  }
}

Timing TimeLookups(const CompletionIndex& index, const Script& script, int rounds) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    for (const std::wstring& text : script.texts) TypeWithCompletion(index, text, &times);
  }
  return Summarize(std::move(times));
}

void PrintTiming(const char* name, const Timing& timing) {
  std::printf("  %-32s %7.3f ms mean  %7.3f ms 99th percentile  %7.3f ms max  (%u times)\n",
              name, timing.meanMs, timing.p99Ms, timing.maxMs,
              static_cast<unsigned>(timing.lookups));
}

// The input box with learning off (only the quick texts complete) against
// the box with a words file at its bounds, in turns.
void TimeTheInputBox(const Script& script, const LearnedWords& full) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring directory =
      std::wstring(temp) + L"parlix-keystrokes-bench-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(directory.c_str(), nullptr);
  parlix::PluginPaths paths;
  paths.moduleBaseName = L"Parlix";
  paths.configPath = directory + L"\\Parlix.cfg";
  parlix::SetCurrentPaths(paths);
  parlix::Settings settings;
  for (size_t i = 0; i < script.quickTexts.size() && i < settings.QuickTexts.size(); ++i) {
    settings.QuickTexts[i].Text = parlix::WideToUtf8(script.quickTexts[i]);
  }
  parlix::ReplaceSettings(settings);
  const std::wstring wordsPath = parlix::WordsFilePath(paths.configPath, paths.moduleBaseName);
  parlix::RegisterMainWindowClass();
  parlix::CreateMainWindow();
  Pump();
  BoxTimes off;
  BoxTimes on;
  for (int round = 0; round < 2; ++round) {
    parlix::SaveLearnedWords(full, wordsPath);
    parlix::StartLearning(wordsPath);
    TypeIntoTheBox(script, false, off);
    TypeIntoTheBox(script, true, on);
    parlix::StopLearning();
  }
  parlix::DestroyMainWindow();
  parlix::UnregisterMainWindowClass();
  DeleteFileW(wordsPath.c_str());
  RemoveDirectoryW(directory.c_str());
  std::printf("A character typed into the input box (the edit control's work and the offer):\n");
  PrintTiming("learning off, quick texts only", Summarize(off.keystrokeMs));
  PrintTiming("5,000 words and 500 texts", Summarize(on.keystrokeMs));
  std::printf("Enter (the text learned, the words file written):\n");
  PrintTiming("learning off", Summarize(off.sendMs));
  PrintTiming("5,000 words and 500 texts", Summarize(on.sendMs));
}


}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: parlix-keystrokes-bench SCRIPT\n");
    return 2;
  }
  Script script;
  if (!ReadScript(argv[1], script)) {
    std::fprintf(stderr, "cannot read the script\n");
    return 1;
  }
  size_t characters = 0;
  for (const std::wstring& text : script.texts) characters += text.size();
  Totals runs[] = {
      {"every character", false, false},
      {"recall (Up) alone", true, false},
      {"completion alone", false, true},
      {"recall and completion", true, true},
  };
  for (Totals& totals : runs) Run(script, totals);
  const double base = static_cast<double>(runs[0].keys);
  const double secondBase = static_cast<double>(runs[0].secondWeekKeys);
  std::printf("Script: %u texts (%u in the second week), %u characters, %u quick texts\n",
              static_cast<unsigned>(script.texts.size()),
              static_cast<unsigned>(script.texts.size() - script.secondWeek),
              static_cast<unsigned>(characters), static_cast<unsigned>(script.quickTexts.size()));
  const auto saved = [](double all, size_t keys) {
    return all > 0 ? 100.0 * (all - static_cast<double>(keys)) / all : 0.0;
  };
  std::printf("  %-22s %14s %9s %9s %6s %16s %16s\n", "typist", "keys, saved", "recalled",
              "accepted", "wrong", "first week", "second week");
  for (const Totals& totals : runs) {
    const size_t firstWeekKeys = totals.keys - totals.secondWeekKeys;
    std::printf("  %-22s %6u %6.1f%% %9u %9u %6u %7u %6.1f%% %7u %6.1f%%\n", totals.name,
                static_cast<unsigned>(totals.keys), saved(base, totals.keys),
                static_cast<unsigned>(totals.recalled), static_cast<unsigned>(totals.accepted),
                static_cast<unsigned>(totals.wrong), static_cast<unsigned>(firstWeekKeys),
                saved(base - secondBase, firstWeekKeys),
                static_cast<unsigned>(totals.secondWeekKeys),
                saved(secondBase, totals.secondWeekKeys));
  }

  // Lookup time per keystroke: the script typed with every offer looked up.
  LearnedWords small;
  for (const std::wstring& text : script.texts) parlix::LearnText(small, text);
  LearnedWords full = small;
  FillToTheBounds(full);
  const CompletionIndex smallIndex = parlix::BuildCompletionIndex(&small, script.quickTexts);
  double buildStart = bench::NowMs();
  const CompletionIndex fullIndex = parlix::BuildCompletionIndex(&full, script.quickTexts);
  const double buildMs = bench::NowMs() - buildStart;
  std::printf("Lookup per keystroke (%u and %u learned words, %u and %u texts):\n",
              static_cast<unsigned>(small.words.size()), static_cast<unsigned>(full.words.size()),
              static_cast<unsigned>(small.texts.size()), static_cast<unsigned>(full.texts.size()));
  const int rounds = 5;
  for (int pass = 0; pass < 2; ++pass) {  // in turns, so both see the same machine
    PrintTiming("the script's own words", TimeLookups(smallIndex, script, rounds));
    PrintTiming("5,000 words and 500 texts", TimeLookups(fullIndex, script, rounds));
  }
  std::printf("Index rebuilt after a text is sent, at 5,000 words: %.1f ms\n", buildMs);
  TimeTheInputBox(script, full);
  return runs[3].wrong == 0 && runs[2].wrong == 0 ? 0 : 1;
}
