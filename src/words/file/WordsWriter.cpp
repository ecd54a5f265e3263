#include "words/file/WordsWriter.h"

#include "util/Log.h"

#include <exception>
#include <system_error>
#include <utility>

namespace parlix {
namespace {

// The save on the writer's thread: nothing may leave the thread.
void SaveCaught(WordsSaveFn save, const LearnedWords& learned, const std::wstring& path) {
  try {
    save(learned, path);
  } catch (const std::exception& e) {
    LogMessage("Failed to write words file: %s\n", e.what());
  } catch (...) {
    LogMessage("Failed to write words file\n");
  }
}

}  // namespace

WordsWriter::WordsWriter(WordsSaveFn save) : save_(save) {}

WordsWriter::~WordsWriter() { Finish(); }

void WordsWriter::Save(LearnedWords learned, const std::wstring& path) {
  std::unique_ptr<Job> job(new Job{std::move(learned), path});
  {
    std::lock_guard<std::mutex> hold(lock_);
    pending_ = std::move(job);
    if (running_) return;  // the running thread takes it next
  }
  JoinEnded();
  std::lock_guard<std::mutex> hold(lock_);
  try {
    thread_ = std::thread(&WordsWriter::Run, this);
    running_ = true;
  } catch (const std::system_error&) {
    // No thread to be had: written here, as it would have been without one.
    const std::unique_ptr<Job> now = std::move(pending_);
    ++writesBegun_;
    SaveCaught(save_, now->learned, now->path);
  }
}

void WordsWriter::Run() {
  std::unique_lock<std::mutex> hold(lock_);
  while (pending_) {
    const std::unique_ptr<Job> job = std::move(pending_);
    ++writesBegun_;
    hold.unlock();
    SaveCaught(save_, job->learned, job->path);
    hold.lock();
  }
  running_ = false;
  idle_.notify_all();
}

void WordsWriter::Discard() {
  std::unique_lock<std::mutex> hold(lock_);
  pending_.reset();
  idle_.wait(hold, [this] { return !running_; });
}

void WordsWriter::Finish() {
  {
    std::unique_lock<std::mutex> hold(lock_);
    idle_.wait(hold, [this] { return !running_; });
  }
  JoinEnded();
}

size_t WordsWriter::WritesBegun() const {
  std::lock_guard<std::mutex> hold(lock_);
  return writesBegun_;
}

void WordsWriter::JoinEnded() {
  // Only the owner's thread starts and joins the thread; once `running_` is
  // false it has left Run and ends at once.
  if (thread_.joinable()) thread_.join();
}

}  // namespace parlix
