// Keystroke benchmark (not a test): scripted fortnights of calls typed by a
// simulated typist (Typist.h), counting the keys pressed against typing
// every character, side by side for recall, the inline offer (with and
// without the next word before its first letter), the row of predicted
// words, both, with and without the start list; the share from which a next
// word is offered, measured by how often the offered word was right; then
// the time of the offer and the row for one keystroke with the learned
// record at its bounds (5,000 words, 500 texts, 20,000 pairs) and the start
// list, against the script's own small vocabulary, and a character typed
// into the plug-in's own input box, and Enter, with the words file written
// by its writer against Enter waiting for the file as it once did.
//
// Every text sent must be the text of the script: a mismatch is reported,
// and would be a word spoken that the person did not choose. What is sent is
// learned as the plug-in learns it. With --words it only tells, word by word
// of each script, where the keys of the typist with the offer, the row and
// the start list went and why a word was not saved at its first key.
//
//   parlix-keystrokes-bench [--typists-only | --words] [--start-list FILE] SCRIPT [SCRIPT...]
#include "BenchTiming.h"
#include "Typist.h"
#include "resources/resource.h"
#include "settings/CurrentSettings.h"
#include "typing/Learning.h"
#include "window/MainWindow.h"
#include "entry/TextEntry.h"
#include "util/files/FileUtil.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"
#include "words/Completion.h"
#include "words/LearnedPairs.h"
#include "words/LearnedWords.h"
#include "words/Prediction.h"
#include "words/StartWords.h"
#include "words/file/WordsFile.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using bench::Aids;
using bench::Script;
using bench::Typed;
using parlix::CompletionIndex;
using parlix::LearnedWords;
using parlix::StartWords;

// Up presses that bring `text` back, or 0 when it was not sent before.
size_t UpsFor(const std::vector<std::wstring>& sent, const std::wstring& text) {
  for (size_t back = 0; back < sent.size(); ++back) {
    if (sent[sent.size() - 1 - back] == text) return back + 1;
  }
  return 0;
}

struct Totals {
  const char* name;
  Aids aids;
  bool startList = false;
  double share = parlix::kNextWordShare;  // above 1: no next word offered
  double startShare = parlix::kStartNextWordShare;
  size_t keys = 0;
  size_t secondWeekKeys = 0;
  size_t recalled = 0;
  size_t accepted = 0;
  size_t rowTaken = 0;
  size_t nextOffered = 0;
  size_t nextRight = 0;
  size_t startOffered = 0;
  size_t startRight = 0;
  size_t wrong = 0;
  size_t offersShown = 0;
  size_t offersRight = 0;
  size_t textOffersShown = 0;
  size_t textOffersRight = 0;
};

CompletionIndex IndexFor(const LearnedWords& learned, const Script& script,
                         const StartWords* start, double share, double startShare) {
  CompletionIndex index = parlix::BuildCompletionIndex(&learned, script.quickTexts);
  index.start = start;
  index.nextWordShare = share;
  index.startNextWordShare = startShare;
  return index;
}

void Run(const Script& script, const StartWords* start, Totals& totals) {
  LearnedWords learned;
  std::vector<std::wstring> sent;
  for (size_t at = 0; at < script.texts.size(); ++at) {
    const std::wstring& text = script.texts[at];
    const CompletionIndex index =
        IndexFor(learned, script, totals.startList ? start : nullptr, totals.share,
                 totals.startShare);
    Typed typed;
    typed.keys = text.size() + 1;
    typed.sent = text;
    if (totals.aids.offer || totals.aids.row) typed = bench::TypeText(index, totals.aids, text);
    const size_t ups = totals.aids.recall ? UpsFor(sent, text) : 0;
    if (ups != 0 && ups + 1 < typed.keys) {
      typed = Typed();
      typed.keys = ups + 1;
      typed.sent = text;
      ++totals.recalled;
    }
    totals.keys += typed.keys;
    if (script.secondWeek != 0 && at >= script.secondWeek) totals.secondWeekKeys += typed.keys;
    totals.accepted += typed.accepted;
    totals.rowTaken += typed.rowTaken;
    totals.nextOffered += typed.nextOffered;
    totals.nextRight += typed.nextRight;
    totals.startOffered += typed.startOffered;
    totals.startRight += typed.startRight;
    totals.offersShown += typed.offersShown;
    totals.offersRight += typed.offersRight;
    totals.textOffersShown += typed.textOffersShown;
    totals.textOffersRight += typed.textOffersRight;
    if (typed.sent != text) ++totals.wrong;
    sent.erase(std::remove(sent.begin(), sent.end(), text), sent.end());
    sent.push_back(text);
    parlix::LearnText(learned, text);
  }
}

// Made-up words, texts and pairs to fill the record to its bounds, with the
// skewed first letters of real words, so that some two-letter starts hold
// hundreds and some words are followed by dozens.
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
  // A few hundred words are followed by many; most by a few.
  while (learned.pairs.size() < parlix::kMaxLearnedPairs) {
    const size_t previous = next() % 8 == 0 ? next() % 300 : next() % words.size();
    parlix::CountPair(learned, words[previous], words[next() % words.size()], 1 + next() % 5);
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
// With `waitForTheFile`, Enter is timed until the words file is written, as
// the UI thread paid it when it wrote the file itself.
void TypeIntoTheBox(const Script& script, bool learnWords, BoxTimes& times,
                    bool waitForTheFile = false) {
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
    if (waitForTheFile) parlix::FinishSavingLearned();
    times.sendMs.push_back(bench::NowMs() - start);
  }
}

// The offer and the row looked up after every key of the script, typed by
// the typist who takes both.
Timing TimeLookups(const CompletionIndex& index, const Script& script, int rounds) {
  std::vector<double> times;
  Aids aids;
  aids.offer = true;
  aids.row = true;
  for (int round = 0; round < rounds; ++round) {
    for (const std::wstring& text : script.texts) bench::TypeText(index, aids, text, &times);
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
void TimeTheInputBox(const Script& script, const LearnedWords& full,
                     const std::wstring& startPath) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring directory =
      std::wstring(temp) + L"parlix-keystrokes-bench-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(directory.c_str(), nullptr);
  parlix::PluginPaths paths;
  paths.moduleBaseName = L"Parlix";
  paths.configPath = directory + L"\\Parlix.cfg";
  // The start list is found in the data directory, for an English voice.
  const size_t slash = startPath.find_last_of(L"\\/");
  if (slash != std::wstring::npos) paths.dataDirectory = startPath.substr(0, slash);
  parlix::SetCurrentPaths(paths);
  parlix::Settings settings;
  parlix::VoiceConfig voice;
  voice.Name = "English";
  voice.Lang = "en-us";
  settings.Voices.push_back(voice);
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
  BoxTimes waiting;
  size_t writes = 0;
  for (int round = 0; round < 2; ++round) {
    parlix::SaveLearnedWords(full, wordsPath);
    parlix::StartLearning(wordsPath);
    TypeIntoTheBox(script, false, off);
    TypeIntoTheBox(script, true, on);
    TypeIntoTheBox(script, true, waiting, true);
    writes += parlix::LearnedWritesBegun();
    parlix::StopLearning();
  }
  parlix::DestroyMainWindow();
  parlix::UnregisterMainWindowClass();
  DeleteFileW(wordsPath.c_str());
  RemoveDirectoryW(directory.c_str());
  std::printf("A character typed into the input box (the edit control's work and the offer):\n");
  PrintTiming("learning off: quick texts, start list", Summarize(off.keystrokeMs));
  PrintTiming("at the bounds", Summarize(on.keystrokeMs));
  // The same, with no write under way while the next text is typed.
  PrintTiming("at the bounds, file waited for", Summarize(waiting.keystrokeMs));
  std::printf("Enter (the text learned, the words file handed to its writer; %u writes):\n",
              static_cast<unsigned>(writes));
  PrintTiming("learning off", Summarize(off.sendMs));
  PrintTiming("at the bounds", Summarize(on.sendMs));
  PrintTiming("at the bounds, file waited for", Summarize(waiting.sendMs));
}


// Where the keys of the typist with the offer, the row and the start list
// go, word by word: each word of the script saved at its first key, saved
// later, or typed in full, and for those not saved at once, why not there.
void BreakDown(const Script& script, const StartWords* start) {
  Aids aids;
  aids.offer = true;
  aids.row = true;
  LearnedWords learned;
  std::map<std::string, std::pair<size_t, size_t>> reasons;  // words, keys over the least
  size_t words = 0;
  size_t savedAtOnce = 0;
  const auto isPart = [](wchar_t c) { return parlix::IsWordCharacter(c) || c == L'\''; };
  for (const std::wstring& text : script.texts) {
    const CompletionIndex index = IndexFor(learned, script, start, parlix::kNextWordShare,
                                           parlix::kStartNextWordShare);
    std::vector<bench::Step> steps;
    bench::TypeText(index, aids, text, nullptr, &steps);
    for (size_t at = 0; at < text.size();) {
      if (!isPart(text[at])) {
        ++at;
        continue;
      }
      size_t end = at;
      while (end < text.size() && isPart(text[end])) ++end;
      const std::wstring word = text.substr(at, end - at);
      const std::wstring key = parlix::LowerCase(word);
      size_t keys = 0;
      const bench::Step* first = nullptr;
      for (const bench::Step& step : steps) {
        if (step.at >= at && step.at < end) keys += step.keys;
        if (step.at == at) first = &step;
      }
      ++words;
      std::string reason;
      if (first == nullptr) {
        reason = "saved by an offer before it";
      } else if (first->advanced > first->keys) {
        ++savedAtOnce;
        at = end;
        continue;
      }
      if (reason.empty()) {
        const bool late = keys < word.size();
        std::vector<std::wstring> row = first->row;
        bool caseOnly = false;
        for (const std::wstring& shown : row) {
          if (parlix::LowerCase(shown) == key && shown != word) caseOnly = true;
        }
        const auto bucket = [](size_t rank) -> std::string {
          return rank <= 5 ? "1-5" : rank <= 10 ? "6-10" : rank <= 50 ? "11-50" : "over 50";
        };
        const auto rankIn = [&key](const parlix::Followers* followers) -> size_t {
          if (followers == nullptr) return 0;
          for (size_t i = 0; i < followers->words.size(); ++i) {
            if (followers->words[i].key == key) return i + 1;
          }
          return 0;
        };
        const std::wstring before = parlix::LowerCase(text.substr(0, at));
        const std::wstring previous = parlix::WordBefore(before, at);
        const auto own = index.next.find(previous);
        const size_t ownRank = own == index.next.end() ? 0 : rankIn(&own->second);
        size_t startRank = 0;
        if (start != nullptr) {
          const auto listed = start->next.find(previous);
          if (listed != start->next.end()) startRank = rankIn(&listed->second);
        }
        const bool ownWord = std::any_of(index.words.begin(), index.words.end(),
                                         [&key](const parlix::CompletionWord& w) { return w.key == key; });
        const bool startWord = start != nullptr &&
            std::any_of(start->words.begin(), start->words.end(),
                        [&key](const parlix::NextWord& w) { return w.key == key; });
        if (parlix::HasDigit(word)) reason = "has a digit";
        else if (word.size() == 1) reason = "one letter";
        else if (caseOnly) reason = "in the row, other case";
        else if (word.size() == 2 && !(end == text.size() || text[end] == L' ')) reason = "two letters, no blank after";
        else if (previous.empty()) reason = std::string("text start, ") + (ownWord ? "own word" : startWord ? "start-list word" : "new word");
        else if (ownRank > 0) reason = "own follower, ranked " + bucket(ownRank);
        else if (startRank > 0) reason = "start-list follower, ranked " + bucket(startRank);
        else if (ownWord) reason = "own word, never after this one";
        else if (startWord) reason = "start-list word only";
        else reason = "new word";
        reason = (late ? "late: " : "in full: ") + reason;
      }
      auto& entry = reasons[reason];
      ++entry.first;
      entry.second += keys;
      at = end;
    }
    parlix::LearnText(learned, text);
  }
  std::printf("Words of the script (offer and row, start list): %u, %u saved at their first key\n",
              static_cast<unsigned>(words), static_cast<unsigned>(savedAtOnce));
  for (const auto& entry : reasons) {
    std::printf("  %-50s %4u words %5u keys\n", entry.first.c_str(),
                static_cast<unsigned>(entry.second.first), static_cast<unsigned>(entry.second.second));
  }
}

const double kShares[] = {0.2, 0.3, 0.4, 0.5, 0.55, 0.6, 0.65, 0.7, 0.8, 0.9};

double Saved(double all, size_t keys) {
  return all > 0 ? 100.0 * (all - static_cast<double>(keys)) / all : 0.0;
}

// The savings of each typist on one script, and the share from which the
// next word is offered, against how often the offered word came next.
void CompareTypists(const Script& script, const StartWords* start, bool& anyWrong) {
  size_t characters = 0;
  for (const std::wstring& text : script.texts) characters += text.size();
  const bool list = start != nullptr;
  Totals runs[] = {
      {"every character", {false, false, false}},
      {"recall (Up) alone", {true, false, false}},
      {"offer, no next word", {false, true, false}, false, 2.0, 2.0},
      {"offer alone", {false, true, false}},
      {"row alone", {false, false, true}},
      {"offer and row", {false, true, true}},
      {"offer alone, start list", {false, true, false}, list},
      {"row alone, start list", {false, false, true}, list},
      {"offer and row, start list", {false, true, true}, list},
      {"all, start list", {true, true, true}, list},
  };
  for (Totals& totals : runs) Run(script, start, totals);
  const double base = static_cast<double>(runs[0].keys);
  const double secondBase = static_cast<double>(runs[0].secondWeekKeys);
  std::printf("Script: %u texts (%u in the second week), %u characters, %u quick texts\n",
              static_cast<unsigned>(script.texts.size()),
              static_cast<unsigned>(script.texts.size() - script.secondWeek),
              static_cast<unsigned>(characters), static_cast<unsigned>(script.quickTexts.size()));
  std::printf("  %-27s %13s %8s %8s %5s %11s %5s %14s %14s\n", "typist", "keys, saved",
              "recalled", "accepted", "row", "next right", "wrong", "first week",
              "second week");
  for (const Totals& totals : runs) {
    const size_t firstWeekKeys = totals.keys - totals.secondWeekKeys;
    std::printf("  %-27s %5u %6.1f%% %8u %8u %5u %5u/%-5u %5u %5u %6.1f%% %5u %6.1f%%\n",
                totals.name, static_cast<unsigned>(totals.keys), Saved(base, totals.keys),
                static_cast<unsigned>(totals.recalled), static_cast<unsigned>(totals.accepted),
                static_cast<unsigned>(totals.rowTaken),
                static_cast<unsigned>(totals.nextRight + totals.startRight),
                static_cast<unsigned>(totals.nextOffered + totals.startOffered),
                static_cast<unsigned>(totals.wrong),
                static_cast<unsigned>(firstWeekKeys), Saved(base - secondBase, firstWeekKeys),
                static_cast<unsigned>(totals.secondWeekKeys),
                Saved(secondBase, totals.secondWeekKeys));
    if (totals.wrong != 0) anyWrong = true;
  }
  std::printf("Inline offers shown (each once while it lasts) that were exactly what came next:\n"
              "  %-27s %19s %19s %19s\n", "typist", "all", "within the word", "past the word");
  const auto share = [](size_t right, size_t shown) {
    return shown == 0 ? 0.0 : 100.0 * static_cast<double>(right) / static_cast<double>(shown);
  };
  for (const Totals& totals : runs) {
    if (totals.offersShown == 0) continue;
    const size_t wordShown = totals.offersShown - totals.textOffersShown;
    const size_t wordRight = totals.offersRight - totals.textOffersRight;
    std::printf("  %-27s %5u/%-5u %6.1f%% %5u/%-5u %6.1f%% %5u/%-5u %6.1f%%\n", totals.name,
                static_cast<unsigned>(totals.offersRight), static_cast<unsigned>(totals.offersShown),
                share(totals.offersRight, totals.offersShown), static_cast<unsigned>(wordRight),
                static_cast<unsigned>(wordShown), share(wordRight, wordShown),
                static_cast<unsigned>(totals.textOffersRight),
                static_cast<unsigned>(totals.textOffersShown),
                share(totals.textOffersRight, totals.textOffersShown));
  }
  std::printf("The next word offered from a least share of what followed there (offer\n"
              "alone; right: the offered word came next; the start list's with one's own at\n"
              "their least share, marked *):\n");
  std::printf("  %-6s %26s %26s\n", "share", "own words: right, saved",
              "start list: right, saved");
  for (double share : kShares) {
    Totals own = {"", {false, true, false}, false, share};
    Totals listed = {"", {false, true, false}, list, parlix::kNextWordShare, share};
    Run(script, start, own);
    Run(script, start, listed);
    const auto rate = [](size_t right, size_t offered) {
      return offered == 0 ? 0.0 : 100.0 * static_cast<double>(right) / static_cast<double>(offered);
    };
    std::printf("  %4.2f%s%s  %5u/%-5u %5.1f%% %5.1f%%   %5u/%-5u %5.1f%% %5.1f%%\n", share,
                share == parlix::kNextWordShare ? "*" : " ",
                share == parlix::kStartNextWordShare ? "*" : " ",
                static_cast<unsigned>(own.nextRight), static_cast<unsigned>(own.nextOffered),
                rate(own.nextRight, own.nextOffered), Saved(base, own.keys),
                static_cast<unsigned>(listed.startRight), static_cast<unsigned>(listed.startOffered),
                rate(listed.startRight, listed.startOffered), Saved(base, listed.keys));
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> scripts;
  std::wstring startPath;
  bool typistsOnly = false;
  bool breakdown = false;
  for (int i = 1; i < argc; ++i) {
    if (std::wstring(argv[i]) == L"--words") {
      breakdown = true;
    } else if (std::wstring(argv[i]) == L"--typists-only") {
      typistsOnly = true;
    } else if (std::wstring(argv[i]) == L"--start-list" && i + 1 < argc) {
      startPath = argv[++i];
    } else {
      scripts.push_back(argv[i]);
    }
  }
  if (scripts.empty()) {
    std::fprintf(stderr, "usage: parlix-keystrokes-bench [--typists-only | --words] [--start-list FILE] SCRIPT [SCRIPT...]\n");
    return 2;
  }
  StartWords start;
  const bool haveStart = !startPath.empty() && parlix::LoadStartWords(startPath, start);
  if (!startPath.empty() && !haveStart) {
    std::fprintf(stderr, "cannot read the start list\n");
    return 1;
  }
  std::vector<Script> read(scripts.size());
  for (size_t i = 0; i < scripts.size(); ++i) {
    if (!bench::ReadScript(scripts[i], read[i])) {
      std::fprintf(stderr, "cannot read the script %s\n", parlix::WideToUtf8(scripts[i]).c_str());
      return 1;
    }
  }
  if (haveStart) {
    std::printf("Start list: %u words, %u words with followers\n",
                static_cast<unsigned>(start.words.size()),
                static_cast<unsigned>(start.next.size()));
  }
  if (breakdown) {
    for (const Script& script : read) BreakDown(script, haveStart ? &start : nullptr);
    return 0;
  }
  bool anyWrong = false;
  for (const Script& script : read) CompareTypists(script, haveStart ? &start : nullptr, anyWrong);
  if (typistsOnly) return anyWrong ? 1 : 0;

  // Lookup time per keystroke: the first script typed with the offer and
  // the row looked up after every key.
  const Script& script = read[0];
  LearnedWords small;
  for (const std::wstring& text : script.texts) parlix::LearnText(small, text);
  LearnedWords full = small;
  FillToTheBounds(full);
  const StartWords* list = haveStart ? &start : nullptr;
  const CompletionIndex smallIndex =
      IndexFor(small, script, list, parlix::kNextWordShare, parlix::kStartNextWordShare);
  const double buildStart = bench::NowMs();
  const CompletionIndex fullIndex =
      IndexFor(full, script, list, parlix::kNextWordShare, parlix::kStartNextWordShare);
  const double buildMs = bench::NowMs() - buildStart;
  std::printf("Offer and row per keystroke (%u and %u learned words, %u and %u texts, "
              "%u and %u pairs%s):\n",
              static_cast<unsigned>(small.words.size()), static_cast<unsigned>(full.words.size()),
              static_cast<unsigned>(small.texts.size()), static_cast<unsigned>(full.texts.size()),
              static_cast<unsigned>(small.pairs.size()), static_cast<unsigned>(full.pairs.size()),
              haveStart ? ", start list" : "");
  const int rounds = 5;
  for (int pass = 0; pass < 2; ++pass) {  // in turns, so both see the same machine
    PrintTiming("the script's own words", TimeLookups(smallIndex, script, rounds));
    PrintTiming("at the bounds", TimeLookups(fullIndex, script, rounds));
  }
  std::printf("Index rebuilt after a text is sent, at the bounds: %.1f ms\n", buildMs);
  // The other parts of Enter at the bounds: learning the text, writing the file.
  {
    LearnedWords copy = full;
    std::vector<double> learnMs;
    for (const std::wstring& text : script.texts) {
      const double start = bench::NowMs();
      parlix::LearnText(copy, text);
      learnMs.push_back(bench::NowMs() - start);
    }
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"parlix-keystrokes-bench-save.json";
    std::vector<double> saveMs;
    for (int i = 0; i < 10; ++i) {
      const double start = bench::NowMs();
      parlix::SaveLearnedWords(copy, path);
      saveMs.push_back(bench::NowMs() - start);
    }
    DeleteFileW(path.c_str());
    std::printf("At the bounds, a text learned: %.1f ms median; the words file written: %.1f ms "
                "median\n",
                bench::Median(learnMs), bench::Median(saveMs));
  }
  TimeTheInputBox(script, full, startPath);
  return anyWrong ? 1 : 0;
}
