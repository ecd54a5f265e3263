// Helpers shared by the benchmarks of the main job that drive the plug-in: a
// message loop that keeps its longest gap, a thread that keeps the loop busy
// with ticks, figures of the process (windows, GDI objects, handles, memory),
// and a plug-in installation in a scratch directory driven by the host
// simulator; the benchmarks of speech made ahead also type into its window and
// follow its speech results. Independent of the plug-in's code: the soak
// reaches the plug-in only through the built DLL.
#pragma once

#include "BenchTiming.h"
#include "HostSim.h"
#include "TestSupport.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// Pumps the calling thread's messages and keeps the longest time the loop
// went without taking a message from the queue, and what it did before that
// gap (the message it dispatched, or what the benchmark named). Time the
// benchmark spends on its own work (typing, measuring) is left out by
// Restart().
class MessageLoop {
 public:
  // Pumps until `done` holds (true) or the time is up (false). `done` runs
  // between messages, so it must be cheap.
  bool RunUntil(const std::function<bool()>& done, double timeoutMs);
  void RunFor(double milliseconds);
  // The next gap starts now, after `what` the benchmark is about to do on
  // this thread (for example sending the Enter key).
  void Restart(const char* what = "the benchmark's own work");
  double LongestGap() const { return longestGap_; }
  // What came before the longest gap.
  const std::string& LongestGapCause() const { return longestCause_; }
  void ResetLongestGap() {
    longestGap_ = 0;
    longestCause_.clear();
  }
  // Sees every message just before it is dispatched.
  void SetObserver(std::function<void(const MSG&)> observer) { observer_ = std::move(observer); }

 private:
  void TakeMessages();
  void NoteGap(double gap);

  double lastMessage_ = NowMs();
  MSG lastDispatched_ = {};
  const char* lastAction_ = nullptr;  // set by Restart until the next message
  double longestGap_ = 0;
  std::string longestCause_;
  std::function<void(const MSG&)> observer_;
};

// Posts a thread message to the constructing thread every 5 ms, so that an
// idle loop takes a message at least that often and a long gap means that
// something held the thread.
class Ticker {
 public:
  Ticker();
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// What the process holds, by every route the system offers (under Wine some
// answer 0: GetGuiResources, GetProcessHandleCount, PrivateUsage).
struct ProcessFigures {
  DWORD guiUserObjects = 0;  // GetGuiResources(GR_USEROBJECTS)
  DWORD guiGdiObjects = 0;   // GetGuiResources(GR_GDIOBJECTS)
  int windows = 0;           // top-level, child and message-only windows of the process
  int gdiSlots = 0;          // GDI handle slots in use (see MeasureProcess)
  DWORD handles = 0;         // GetProcessHandleCount
  int listedHandles = 0;     // the process's entries in the system's handle list
  int threads = 0;
  uint64_t privateUsage = 0;      // GetProcessMemoryInfo PrivateUsage
  uint64_t pagefileUsage = 0;     // GetProcessMemoryInfo PagefileUsage (commit charge)
  uint64_t committedPrivate = 0;  // committed MEM_PRIVATE regions (VirtualQuery)
  uint64_t heapBusy = 0;          // bytes of busy blocks in all heaps (HeapWalk)
};

ProcessFigures MeasureProcess();
// A legend of the columns and their header.
void PrintFiguresHeader();
void PrintFiguresRow(const char* label, const ProcessFigures& figures, size_t historyUnits);
void PrintGrowth(const char* label, const ProcessFigures& from, const ProcessFigures& to);

// Busy heap blocks by heap and by size, to tell whose memory grows: under
// Wine, msvcrt (the plug-in's, the simulator's and this program's code) has a
// heap of its own, while ucrtbase (the library's DLLs) and the system
// allocate from the process heap. The tables live outside the heaps (one
// VirtualAlloc at construction), so taking a census changes no heap: create
// both censuses before the figures they are compared with.
class HeapCensus {
 public:
  HeapCensus();
  ~HeapCensus();
  HeapCensus(const HeapCensus&) = delete;
  HeapCensus& operator=(const HeapCensus&) = delete;

  void Take();
  // Per heap, its growth since `from` and the block sizes that grew most.
  void PrintGrowthSince(const HeapCensus& from, size_t topSizes) const;

 private:
  struct Heap {
    HANDLE handle;
    uint64_t bytes;
    int blocks;
  };
  struct SizeCount {  // blocks of one size in one heap
    HANDLE heap;
    size_t size;
    int count;
  };
  static constexpr size_t kMaxHeaps = 64;
  static constexpr size_t kSlots = 1 << 16;  // open addressing, power of two

  SizeCount* Slot(HANDLE heap, size_t size) const;
  int Count(HANDLE heap, size_t size) const;
  const Heap* FindHeap(HANDLE heap) const;

  void* memory_ = nullptr;
  Heap* heaps_ = nullptr;
  size_t heapCount_ = 0;
  SizeCount* slots_ = nullptr;
};

// Paths given on the command line.
struct InstallSources {
  std::wstring dll;         // the built Parlix.dll
  std::wstring libraryDir;  // sherpa-onnx 1.13.8, 32-bit
  std::wstring voiceDir;    // a generated voice
  std::wstring voiceName;   // its folder (and so its name) in the data directory;
                            // empty: the folder's own name
};

// A copy of the plug-in with the library and one voice in its data directory,
// a profile directory, one established call, and the simulator that loaded it.
class PluginBench {
 public:
  static constexpr uint32_t kCall = 7;

  explicit PluginBench(const InstallSources& sources);
  // A settings file for the start (JSON as the plug-in reads it); none by
  // default, so the plug-in starts with its defaults and finds the voice.
  void SetSettingsFile(const std::string& json) { settingsJson_ = json; }
  // Copies, attaches, starts and waits until the voice has loaded; false
  // with a message on stderr.
  bool Start(MessageLoop& loop);
  void Stop();

  HWND Control(int id) const { return GetDlgItem(window_, id); }
  const std::wstring& DataDir() const { return dataDir_; }
  hostsim::HostSimulator& Host() { return host_; }
  // The arrival (performance counter) of the first "PlayAudioFile" request
  // for a speech file since the records were last cleared; 0 for none. The
  // silence and the typing sound are no speech files.
  int64_t SpeechFileArrival() const;

 private:
  bool Install();

  InstallSources sources_;
  std::string settingsJson_;
  testing_support::ScratchDir root_;
  std::wstring pluginDir_;
  std::wstring dataDir_;
  std::wstring profileDir_;
  hostsim::HostSimulator host_;
  HWND window_ = nullptr;
};

// The speak requests whose results the plug-in's message window is still
// receiving, and when the last result came.
struct ResultWatch {
  std::set<uint32_t> open;
  double lastResult = 0;
  void Observe(const MSG& msg);
};

// Speech made ahead driven as a person does it: the setting switched through
// the settings dialog, a text typed one character at a time while the loop
// runs, and the wait until the worker has ended what it was making.
class TypingSession {
 public:
  // `timeoutMs` guards each wait against a hang only.
  TypingSession(PluginBench& plugin, MessageLoop& loop, double timeoutMs);
  ~TypingSession();
  TypingSession(const TypingSession&) = delete;
  TypingSession& operator=(const TypingSession&) = delete;

  // PrepareSpeech through the settings dialog; false when the dialog did not
  // take it.
  bool SetPrepareSpeech(bool on);
  // Until no text's speech is being made any more, the worker has been quiet
  // for a while and Stop is disabled.
  bool WaitSpoken();
  // Stop, the wait above and a rest.
  bool Settle();
  // From `start` to the first "PlayAudioFile" of a speech file; -1 when none
  // came.
  double UntilPlayed(double start);
  // `text` into the input box a character at a time, `characterMs` apart,
  // the loop running in between (the typing itself is no gap of the loop's);
  // then `afterLastMs`.
  void TypeSlowly(const std::wstring& text, double characterMs, double afterLastMs);
  // The loop's longest gap over `milliseconds` of doing nothing.
  double IdleGap(double milliseconds);
  const ResultWatch& Watch() const { return watch_; }

 private:
  PluginBench& plugin_;
  MessageLoop& loop_;
  double timeoutMs_;
  ResultWatch watch_;
};

}  // namespace bench
