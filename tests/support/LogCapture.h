// Collects the plug-in's log lines while it lives: attaches a host table whose
// only callback is the log, and detaches again on destruction. Lines may come
// from any thread (the speech worker logs too).
#pragma once

#include "plugin/HostInterface.h"

#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

class LogCapture {
 public:
  LogCapture() {
    api_.size = sizeof(HostApi);
    api_.context = this;
    api_.log = &Receive;
    parlix::AttachHost(&api_);
  }
  ~LogCapture() { parlix::DetachHost(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Every line so far as the host received it, "Parlix: " prefix included.
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  static void VREL_STDCALL Receive(void* context, const char* text) {
    auto* self = static_cast<LogCapture*>(context);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->lines_.push_back(text);
  }

  HostApi api_ = {};
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace testing_support
