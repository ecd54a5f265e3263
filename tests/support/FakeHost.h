// An in-process host table for unit tests: scripted replies per method, a
// record of requests and log lines, and reply release accounting.
#pragma once

#include "plugin/HostApi.h"
#include "plugin/HostInterface.h"

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

class FakeHost {
 public:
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
  void Reply(const std::string& method, int32_t code, std::optional<std::string> text) {
    replies_[method] = {code, std::move(text)};
  }

  std::vector<std::pair<std::string, std::string>> requests;  // method, params
  std::vector<std::string> logLines;
  int given = 0;
  int freed = 0;

  std::string LogText() const {
    std::string all;
    for (const std::string& line : logLines) all += line;
    return all;
  }

 private:
  static void VREL_STDCALL Log(void* context, const char* text) {
    static_cast<FakeHost*>(context)->logLines.push_back(text);
  }
  static int32_t VREL_STDCALL Call(void* context, const char* method, const char* params,
                                   char** reply) {
    auto* self = static_cast<FakeHost*>(context);
    self->requests.emplace_back(method, params);
    auto found = self->replies_.find(method);
    if (found == self->replies_.end()) return -3;
    if (found->second.second) {
      const std::string& text = *found->second.second;
      char* copy = new char[text.size() + 1];
      std::memcpy(copy, text.c_str(), text.size() + 1);
      *reply = copy;
      ++self->given;
    }
    return found->second.first;
  }
  static void VREL_STDCALL Free(void* context, char* reply) {
    ++static_cast<FakeHost*>(context)->freed;
    delete[] reply;
  }

  HostApi api_ = {};
  std::map<std::string, std::pair<int32_t, std::optional<std::string>>> replies_;
};

}  // namespace testing_support
