// Writes the learned record to the words file on a thread of its own, so
// that sending a text never waits for the file (at its bounds the file takes
// tens of milliseconds to serialise and write). One writer per file: it
// writes the newest state it was given; a state handed over while a write is
// under way replaces any that has not begun, so saves coalesce. The thread
// runs only while there is something to write.
// Save, Discard and Finish: the owner's thread (the UI thread); the save
// function runs on the writer's thread.
#pragma once

#include "words/LearnedWords.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace parlix {

// Writes `learned` to `path`; true when written. A failure is logged by it.
using WordsSaveFn = bool (*)(const LearnedWords& learned, const std::wstring& path);

class WordsWriter {
 public:
  // `save` is SaveLearnedWords but where a test puts a stand-in.
  explicit WordsWriter(WordsSaveFn save);
  // Finishes: what was handed over is written first.
  ~WordsWriter();
  WordsWriter(const WordsWriter&) = delete;
  WordsWriter& operator=(const WordsWriter&) = delete;

  // Hands over the newest state for `path` and returns at once; the writer
  // owns it. Replaces a state handed over earlier whose write has not begun.
  // When no thread can be started, writes it here and now.
  void Save(LearnedWords learned, const std::wstring& path);
  // Drops a state whose write has not begun and waits for a write under way
  // to end: afterwards nothing is written until the next Save.
  void Discard();
  // Writes a state not yet written and waits until it is.
  void Finish();
  // How many writes have begun since the writer was made.
  size_t WritesBegun() const;

 private:
  struct Job {
    LearnedWords learned;
    std::wstring path;
  };
  void Run();
  // Joins a thread that has ended; the lock is not held.
  void JoinEnded();

  const WordsSaveFn save_;
  mutable std::mutex lock_;
  std::condition_variable idle_;  // notified when a write ends
  std::unique_ptr<Job> pending_;
  bool running_ = false;  // the thread is writing or about to
  size_t writesBegun_ = 0;
  std::thread thread_;
};

}  // namespace parlix
