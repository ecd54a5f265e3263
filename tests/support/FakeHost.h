// The one in-process host table for unit tests: scripted replies per method, a
// record of requests and log lines, and reply release accounting. Attached for
// its lifetime. Thread-safe: the speech worker logs from its own thread while
// the test thread reads.
#pragma once

#include "hostapi/HostApi.h"
#include "hostapi/HostInterface.h"

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

class FakeHost {
 public:
  struct Request {
    std::string method;
    std::string params;
  };

  FakeHost() {
    api_.size = sizeof(HostApi);
    api_.context = this;
    api_.log = &FakeHost::Log;
    api_.callMethod = &FakeHost::Call;
    api_.freeResult = &FakeHost::Free;
    parlix::AttachHost(&api_);
  }
  ~FakeHost() { parlix::DetachHost(); }
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  HostApi& api() { return api_; }

  // Scripted reply for a method; methods without one answer -3 and no text.
  void Reply(const std::string& method, int32_t code, std::optional<std::string> text) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[method] = {code, std::move(text)};
  }

  // A reply for the method's next request only, before its standing reply
  // (several queue up in order).
  void ReplyOnce(const std::string& method, int32_t code, std::optional<std::string> text) {
    std::lock_guard<std::mutex> lock(mutex_);
    once_[method].push_back({code, std::move(text)});
  }

  // Runs `action` inside every request for the method, before it answers and
  // without the host's lock, as a host whose methods dispatch messages does
  // (null: none).
  void During(const std::string& method, std::function<void()> action) {
    std::lock_guard<std::mutex> lock(mutex_);
    during_[method] = std::move(action);
  }

  // Forgets the records (requests, log lines, reply counts), keeps the replies.
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
    lines_.clear();
    given_ = 0;
    freed_ = 0;
  }

  std::vector<Request> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // Every log line as the host received it, "Parlix: " prefix included.
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  std::string LogText() const {
    std::string all;
    for (const std::string& line : lines()) all += line;
    return all;
  }
  int given() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return given_;
  }
  int freed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return freed_;
  }

 private:
  static void VREL_STDCALL Log(void* context, const char* text) {
    auto* self = static_cast<FakeHost*>(context);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->lines_.push_back(text);
  }
  static int32_t VREL_STDCALL Call(void* context, const char* method, const char* params,
                                   char** reply) {
    auto* self = static_cast<FakeHost*>(context);
    std::function<void()> action;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->requests_.push_back({method, params});
      auto hook = self->during_.find(method);
      if (hook != self->during_.end()) action = hook->second;
    }
    if (action) action();
    std::lock_guard<std::mutex> lock(self->mutex_);
    std::pair<int32_t, std::optional<std::string>> answer;
    auto once = self->once_.find(method);
    auto found = self->replies_.find(method);
    if (once != self->once_.end() && !once->second.empty()) {
      answer = std::move(once->second.front());
      once->second.pop_front();
    } else if (found != self->replies_.end()) {
      answer = found->second;
    } else {
      return -3;
    }
    if (answer.second) {
      const std::string& text = *answer.second;
      char* copy = new char[text.size() + 1];
      std::memcpy(copy, text.c_str(), text.size() + 1);
      *reply = copy;
      ++self->given_;
    }
    return answer.first;
  }
  static void VREL_STDCALL Free(void* context, char* reply) {
    auto* self = static_cast<FakeHost*>(context);
    std::lock_guard<std::mutex> lock(self->mutex_);
    ++self->freed_;
    delete[] reply;
  }

  HostApi api_ = {};
  mutable std::mutex mutex_;
  std::map<std::string, std::pair<int32_t, std::optional<std::string>>> replies_;
  std::map<std::string, std::deque<std::pair<int32_t, std::optional<std::string>>>> once_;
  std::map<std::string, std::function<void()>> during_;
  std::vector<Request> requests_;
  std::vector<std::string> lines_;
  int given_ = 0;
  int freed_ = 0;
};

}  // namespace testing_support
