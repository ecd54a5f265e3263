// Collects the plug-in's log lines while it lives: attaches a host table whose
// only callback is the log, and detaches again on destruction.
#pragma once

#include "plugin/HostInterface.h"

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

  // Every line as the host received it, "Parlix: " prefix included.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  static void VREL_STDCALL Receive(void* context, const char* text) {
    static_cast<LogCapture*>(context)->lines_.push_back(text);
  }

  HostApi api_ = {};
  std::vector<std::string> lines_;
};

}  // namespace testing_support
