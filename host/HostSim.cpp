#include "HostSim.h"

#include <cstring>
#include <thread>

namespace hostsim {

namespace {

constexpr uint8_t kGuardByte = 0xCD;

char* CopyReply(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], length,
                      nullptr, nullptr);
  return out;
}

std::wstring ToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], length);
  return out;
}

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof(buffer), "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

HostSimulator::HostSimulator() {
  hostApi_.size = sizeof(HostApi);
  hostApi_.context = this;
  hostApi_.log = &HostSimulator::OnLog;
  hostApi_.callMethod = &HostSimulator::OnCallMethod;
  hostApi_.freeResult = &HostSimulator::OnFreeResult;
}

HostSimulator::~HostSimulator() { Release(); }

bool HostSimulator::Load(const std::wstring& dllPath, std::string* error) {
  module_ = LoadLibraryW(dllPath.c_str());
  if (module_ == nullptr) {
    if (error) *error = "LoadLibraryW failed with error " + std::to_string(GetLastError());
    return false;
  }
  init_ = reinterpret_cast<VrelPluginInitFn>(
      reinterpret_cast<void*>(GetProcAddress(module_, "VrelPluginInit")));
  if (init_ == nullptr) {
    if (error) *error = "VrelPluginInit is not exported";
    FreeLibrary(module_);
    module_ = nullptr;
    return false;
  }
  return true;
}

int32_t HostSimulator::Init(int32_t hostTableSize, int32_t pluginTableSize) {
  std::memset(&plugin_, kGuardByte, sizeof(plugin_));
  plugin_.api.size = pluginTableSize;
  hostApi_.size = hostTableSize;
  const int32_t result = init_(&hostApi_, &plugin_.api);
  attached_ = result == 0;
  return result;
}

bool HostSimulator::GuardIntact() const {
  const int32_t size = plugin_.api.size;
  size_t writtenEnd = 4;
  for (int slot = 0; slot < 6 && static_cast<int32_t>(writtenEnd + 4) <= size; ++slot) {
    writtenEnd += 4;
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&plugin_);
  for (size_t i = writtenEnd; i < sizeof(plugin_); ++i) {
    if (bytes[i] != kGuardByte) return false;
  }
  return true;
}

void HostSimulator::Release() {
  if (attached_) Unload();
  if (module_ != nullptr) {
    FreeLibrary(module_);
    module_ = nullptr;
  }
  init_ = nullptr;
}

const char* HostSimulator::Info() const { return plugin_.api.getInfo(); }
int32_t HostSimulator::Start() { return plugin_.api.start(); }
int32_t HostSimulator::Stop() { return plugin_.api.stop(); }

void HostSimulator::Unload() {
  if (!attached_) return;
  attached_ = false;
  // A table too small for the unload slot leaves the host nothing to call.
  if (plugin_.api.size >= 20) plugin_.api.unload();
}

void HostSimulator::SendEvent(const char* name, const char* json) {
  plugin_.api.onEvent(name, json);
}

void HostSimulator::ShowSettings(int32_t parentWindow) {
  plugin_.api.showSettings(parentWindow);
}

void HostSimulator::SetReply(const std::string& method, int32_t code,
                             std::optional<std::string> reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[method] = ScriptedReply{code, std::move(reply)};
}

void HostSimulator::ClearReply(const std::string& method) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_.erase(method);
}

void HostSimulator::SetProfileDirectory(const std::wstring& directory) {
  std::lock_guard<std::mutex> lock(mutex_);
  profileDirectory_ = directory;
}

void HostSimulator::SetCalls(const std::vector<SimulatedCall>& calls) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_ = calls;
}

std::optional<std::string> HostSimulator::DefaultReply(const std::string& method,
                                                       int32_t& code) const {
  code = 0;
  if (method == "GetAppInfo") {
    if (profileDirectory_.empty()) return std::string("{}");
    return "{\"profileDir\":" + JsonQuote(ToUtf8(profileDirectory_)) + "}";
  }
  if (method == "GetCalls") {
    std::string list;
    for (const SimulatedCall& call : calls_) {
      if (!list.empty()) list += ",";
      list += "{\"uid\":" + std::to_string(call.uid) +
              ",\"stateName\":" + JsonQuote(call.stateName) + "}";
    }
    return "{\"calls\":[" + list + "]}";
  }
  code = -3;
  return std::nullopt;
}

void VREL_STDCALL HostSimulator::OnLog(void* context, const char* text) {
  auto* self = static_cast<HostSimulator*>(context);
  std::lock_guard<std::mutex> lock(self->mutex_);
  self->logLines_.push_back(text != nullptr ? text : "");
  self->logThreads_.push_back(GetCurrentThreadId());
}

int32_t VREL_STDCALL HostSimulator::OnCallMethod(void* context, const char* method,
                                                 const char* paramsJson, char** replyJson) {
  auto* self = static_cast<HostSimulator*>(context);
  std::lock_guard<std::mutex> lock(self->mutex_);
  const std::string name = method != nullptr ? method : "";
  self->requests_.push_back(
      HostRequest{name, paramsJson != nullptr ? paramsJson : "", GetCurrentThreadId()});
  int32_t code = 0;
  std::optional<std::string> reply;
  auto scripted = self->replies_.find(name);
  if (scripted != self->replies_.end()) {
    code = scripted->second.code;
    reply = scripted->second.reply;
  } else {
    reply = self->DefaultReply(name, code);
  }
  if (reply && replyJson != nullptr) {
    *replyJson = CopyReply(*reply);
    ++self->repliesGiven_;
  }
  return code;
}

void VREL_STDCALL HostSimulator::OnFreeResult(void* context, char* replyJson) {
  auto* self = static_cast<HostSimulator*>(context);
  std::lock_guard<std::mutex> lock(self->mutex_);
  ++self->repliesFreed_;
  delete[] replyJson;
}

std::vector<HostRequest> HostSimulator::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<HostRequest> HostSimulator::RequestsFor(const std::string& method) const {
  std::vector<HostRequest> out;
  for (const HostRequest& request : Requests()) {
    if (request.method == method) out.push_back(request);
  }
  return out;
}

std::vector<std::string> HostSimulator::LogLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return logLines_;
}

std::vector<DWORD> HostSimulator::LogThreads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return logThreads_;
}

std::string HostSimulator::LogText() const {
  std::string text;
  for (const std::string& line : LogLines()) text += line;
  return text;
}

void HostSimulator::ClearRecords() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
  logLines_.clear();
  logThreads_.clear();
}

int HostSimulator::RepliesGiven() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return repliesGiven_;
}

int HostSimulator::RepliesFreed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return repliesFreed_;
}

void HostSimulator::PumpMessages(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= milliseconds) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
  }
}

bool HostSimulator::WaitForLog(const std::string& text, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (LogText().find(text) != std::string::npos) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    PumpMessages(20);
  }
}

void HostSimulator::SendCallStateFromOtherThread(uint32_t uid, const std::string& stateName) {
  const std::string json =
      "{\"uid\":" + std::to_string(uid) + ",\"stateName\":" + JsonQuote(stateName) + "}";
  std::thread sender([this, json] { SendEvent("call_state", json.c_str()); });
  sender.join();
}

}  // namespace hostsim
