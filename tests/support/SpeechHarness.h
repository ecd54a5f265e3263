// Helpers for the speech tests: counting captured log lines, a
// message-only window that collects WM_SPEECH_RESULT, the stand-in DLL's
// journal, named events the stand-in signals or waits for, and voices whose
// model file tells the stand-in how to behave.
// Test thread only.
//
// The rule for every test that runs a worker thread: act while the worker
// runs, assert only after it has been stopped. A GoogleTest failure or
// SCOPED_TRACE raises an exception on the test thread, and under the qemu
// user-mode emulation that runs these tests an exception on one thread while
// another thread waits crashes the process now and then; the failure would
// then end the program instead of being reported. For the same reason call
// SilenceDebuggerOutput() before starting a worker.
#pragma once

#include "FakeHost.h"
#include "TestSupport.h"
#include "settings/Settings.h"
#include "speech/worker/SpeechWorker.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// How many log lines equal "Parlix: " + text exactly.
size_t CountLines(const FakeHost& log, const std::string& text);
// How many log lines contain the fragment.
size_t CountLinesContaining(const FakeHost& log, const std::string& fragment);

// A message-only window that takes ownership of every posted SpeechResult.
class ResultWindow {
 public:
  ResultWindow();
  ~ResultWindow();
  ResultWindow(const ResultWindow&) = delete;
  ResultWindow& operator=(const ResultWindow&) = delete;
  HWND handle() const { return window_; }
  // Pumps messages until `count` results in all have arrived (false when the
  // safety limit of two minutes passes first, which only guards against hangs).
  bool WaitForResults(size_t count);
  // Pumps until a result with this id has arrived.
  bool WaitForId(uint32_t id);
  // Pumps until `done` holds (false after the safety limit).
  bool WaitFor(const std::function<bool()>& done);
  // Handles whatever is already posted, without waiting.
  void Drain();
  const std::vector<std::unique_ptr<parlix::SpeechResult>>& results() const { return results_; }
  const parlix::SpeechResult* Find(uint32_t id) const;
  std::vector<uint32_t> Ids() const;
  // Every result passes the filter first; what it gives back is kept.
  using Filter =
      std::function<std::unique_ptr<parlix::SpeechResult>(std::unique_ptr<parlix::SpeechResult>)>;
  void SetFilter(Filter filter) { filter_ = std::move(filter); }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  template <typename Done>
  bool PumpUntil(Done done);
  HWND window_ = nullptr;
  std::vector<std::unique_ptr<parlix::SpeechResult>> results_;
  Filter filter_;
};

// The stand-in DLL's journal file (it appends one line per call); set up for
// this process while the object lives.
class StandinJournal {
 public:
  explicit StandinJournal(const std::wstring& path);
  ~StandinJournal();
  StandinJournal(const StandinJournal&) = delete;
  StandinJournal& operator=(const StandinJournal&) = delete;
  std::vector<std::string> Lines() const;
  // The lines that start with one of the prefixes, in order.
  std::vector<std::string> Filter(const std::vector<std::string>& prefixes) const;

 private:
  std::wstring path_;
};

// A manual-reset event for the stand-in's load_started / load_gate /
// generate_started keys, which take its handle as a decimal number.
class TestEvent {
 public:
  TestEvent();
  ~TestEvent();
  TestEvent(const TestEvent&) = delete;
  TestEvent& operator=(const TestEvent&) = delete;
  // The value for the stand-in's keys.
  std::string token() const;
  void Set();
  // Waits up to two minutes (a guard against hangs only).
  bool Wait();

 private:
  HANDLE event_ = nullptr;
};

// Writes `directory\<name>.onnx` holding the stand-in's behaviour lines and a
// tokens.txt beside it; returns a VITS voice naming both relatively.
parlix::VoiceConfig WriteStandinVoice(const std::wstring& directory, const std::string& name,
                                      const std::string& behaviour);

// A request as the UI builds it, with the next request id.
parlix::SpeechRequest MakeLoadRequest(const parlix::EngineConfig& config);
parlix::SpeechRequest MakeSpeakRequest(const parlix::EngineConfig& config, const std::string& text,
                                       int32_t speaker = 0, float speed = 1.0f);
parlix::SpeechRequest MakeUnloadRequest();

}  // namespace testing_support
