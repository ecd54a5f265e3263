/*
 * Plays the host for a plug-in DLL: it loads the DLL, exchanges function tables with it, sends it
 * events, and records and answers what it asks. Load comes first, then Init, then the calls
 * through the plug-in's table; Release undoes them in a fixed order. The plug-in calls back
 * through the static On... functions, on whatever thread it likes, and may do so while it handles
 * an event. So mutex_ guards the records, replies and calls but is let go before plug-in code or a
 * test's hook runs. Methods whose names end in Locked expect the caller to hold it.
 */
#include "HostSim.h"

#include "HostWindow.h"

#include <cstdio>
#include <cstring>
#include <thread>

namespace hostsim {

namespace {

constexpr uint8_t kGuardByte = 0xCD;

// The copy includes the closing zero and is released with `delete[]` in OnFreeResult, so
// allocation and release stay on the host's side.
char* CopyReply(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

std::string ToUtf8(const std::wstring& text) {
  // The conversion call treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return std::string();
  // The first call only measures and the second one fills. Lengths are passed explicitly, so no
  // closing zero is counted.
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], length,
                      nullptr, nullptr);
  return out;
}

std::wstring ToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  // Measures first, then converts, as in ToUtf8.
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], length);
  return out;
}

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  // The bytes are read as unsigned, so those of multi-byte UTF-8 characters are not mistaken for
  // control characters and pass through unchanged.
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

HostSimulator::HostSimulator()
    : window_(std::make_unique<HostWindow>([this](int number) {
        // A click can arrive while another thread reads the list, so the handler takes the lock.
        // Code that may dispatch window messages must therefore not hold it.
        std::lock_guard<std::mutex> lock(mutex_);
        buttonClicks_.push_back(number);
      })) {
  hostApi_.size = sizeof(HostApi);
  // The plug-in hands this pointer back with each callback, so the simulator must stay at its
  // address while the plug-in is attached.
  hostApi_.context = this;
  hostApi_.log = &HostSimulator::OnLog;
  hostApi_.callMethod = &HostSimulator::OnCallMethod;
  hostApi_.freeResult = &HostSimulator::OnFreeResult;
}

// Release clears `attached_` and the module handle, so after an explicit Release the DLL is
// neither unloaded nor freed a second time.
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
    // A DLL without the entry point is let go again, so a failed Load leaves no module behind.
    FreeLibrary(module_);
    module_ = nullptr;
    return false;
  }
  return true;
}

// Needs a successful Load. The sizes are those announced to the other side and may be smaller than
// the real tables, which lets a test act as a host with fewer slots.
int32_t HostSimulator::Init(int32_t hostTableSize, int32_t pluginTableSize) {
  // Filled before the size is set, so that GuardIntact can later tell which bytes were written.
  std::memset(&plugin_, kGuardByte, sizeof(plugin_));
  plugin_.api.size = pluginTableSize;
  hostApi_.size = hostTableSize;
  const int32_t result = init_(&hostApi_, &plugin_.api);
  // Only a result of 0 attaches the plug-in; otherwise Unload and the call events do nothing.
  attached_ = result == 0;
  return result;
}

// Checks that nothing was written beyond the announced table. The size field takes 4 bytes and
// each of up to six slots another 4; a slot that fits only partly does not count. For sizes 20 and
// 22 the written part ends at 20, and each byte from there on must still hold the guard value.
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
  // Before the DLL goes: a window the plug-in left in a button still runs its code.
  {
    // The lock covers just this block, because closing the window can run code that calls back
    // into the simulator.
    std::lock_guard<std::mutex> lock(mutex_);
    buttons_.clear();
  }
  window_->Close();
  if (module_ != nullptr) {
    FreeLibrary(module_);
    module_ = nullptr;
  }
  init_ = nullptr;
}

// This and the next two call their slots directly, so they need a successful Init with a table
// large enough to hold them.
const char* HostSimulator::Info() const { return plugin_.api.getInfo(); }
int32_t HostSimulator::Start() { return plugin_.api.start(); }
int32_t HostSimulator::Stop() { return plugin_.api.stop(); }

void HostSimulator::Unload() {
  if (!attached_) return;
  // Cleared before the call, so a second Unload, or the one in Release, does nothing.
  attached_ = false;
  // A table too small for the unload slot leaves the host nothing to call.
  if (plugin_.api.size >= 20) plugin_.api.unload();
}

void HostSimulator::SendEvent(const char* name, const char* json) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before delivery, so the event is already listed while the plug-in handles it. Null
    // is stored as empty text but passed on as null.
    sentEvents_.push_back(
        SentEvent{name != nullptr ? name : "", json != nullptr ? json : "", GetCurrentThreadId()});
  }
  plugin_.api.onEvent(name, json);
}

void HostSimulator::ShowSettings(int32_t parentWindow) {
  plugin_.api.showSettings(parentWindow);
}

// The scripted answer replaces the default one until ClearReply. Without a reply text only the
// code is returned.
void HostSimulator::SetReply(const std::string& method, int32_t code,
                             std::optional<std::string> reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[method] = ScriptedReply{code, std::move(reply)};
}

void HostSimulator::ClearReply(const std::string& method) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_.erase(method);
}

void HostSimulator::SetDuring(const std::string& method, std::function<void()> action) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty function removes the hook.
  if (action) {
    during_[method] = std::move(action);
  } else {
    during_.erase(method);
  }
}

void HostSimulator::SetProfileDirectory(const std::wstring& directory) {
  std::lock_guard<std::mutex> lock(mutex_);
  profileDirectory_ = directory;
}

void HostSimulator::SetPlaybackAvailable(bool available) {
  std::lock_guard<std::mutex> lock(mutex_);
  playbackAvailable_ = available;
}

void HostSimulator::SetAudioErrorCountFrozen(bool frozen) {
  std::lock_guard<std::mutex> lock(mutex_);
  AdvanceLocked();  // files that ended before count by the old rule
  audioErrorCountFrozen_ = frozen;
}

void HostSimulator::SetCallRecordsKept(bool kept) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Files that have ended by now are still finished under the old setting.
  AdvanceLocked();
  calls_.KeepRecords(kept);
}

void HostSimulator::SetClock(std::function<DWORD()> clock) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Brings the files up to date by the old clock first. Start ticks already stored are not
  // converted, so the new clock should go on from a comparable tick, or the elapsed time of a
  // playing file jumps. An empty function brings back GetTickCount.
  AdvanceLocked();
  clock_ = std::move(clock);
}

void VREL_STDCALL HostSimulator::OnLog(void* context, const char* text) {
  auto* self = static_cast<HostSimulator*>(context);
  std::lock_guard<std::mutex> lock(self->mutex_);
  // Text and thread id are added under one lock, so equal indexes in both lists belong to the same
  // line.
  self->logLines_.push_back(text != nullptr ? text : "");
  self->logThreads_.push_back(GetCurrentThreadId());
}

// Works in three phases: record the request and settle the answer under the lock, run the hook
// without it, then hand over the reply under it again. The hook may therefore use the simulator
// freely, and a reply it changes applies only to later requests.
int32_t VREL_STDCALL HostSimulator::OnCallMethod(void* context, const char* method,
                                                 const char* paramsJson, char** replyJson) {
  auto* self = static_cast<HostSimulator*>(context);
  const std::string name = method != nullptr ? method : "";
  ScriptedReply answer;
  std::function<void()> during;
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    LARGE_INTEGER arrival;
    QueryPerformanceCounter(&arrival);
    self->requests_.push_back(HostRequest{name, paramsJson != nullptr ? paramsJson : "",
                                          GetCurrentThreadId(), arrival.QuadPart});
    auto scripted = self->replies_.find(name);
    // A scripted answer wins, and DefaultReply is then not called at all.
    answer = scripted != self->replies_.end() ? scripted->second
                                              : self->DefaultReply(name, paramsJson);
    auto hook = self->during_.find(name);
    // Copied, so the hook can replace or remove itself through SetDuring while it runs.
    if (hook != self->during_.end()) during = hook->second;
  }
  if (during) during();
  // Only a text that is really handed over counts as given, which makes the number comparable with
  // the replies freed.
  if (answer.reply && replyJson != nullptr) {
    std::lock_guard<std::mutex> lock(self->mutex_);
    *replyJson = CopyReply(*answer.reply);
    ++self->repliesGiven_;
  }
  return answer.code;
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
  // Requests returns a copy, so the filtering needs no lock.
  for (const HostRequest& request : Requests()) {
    if (request.method == method) out.push_back(request);
  }
  return out;
}

std::vector<std::string> HostSimulator::ParamsFor(const std::string& method) const {
  std::vector<std::string> params;
  for (const HostRequest& request : RequestsFor(method)) params.push_back(request.params);
  return params;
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

std::vector<SentEvent> HostSimulator::SentEvents() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sentEvents_;
}

// Scripted replies, calls and the reply counters stay, so a reply still held by the plug-in can be
// matched when it is freed later.
void HostSimulator::ClearRecords() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
  logLines_.clear();
  logThreads_.clear();
  sentEvents_.clear();
  buttonClicks_.clear();
}

int HostSimulator::RepliesGiven() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return repliesGiven_;
}

int HostSimulator::RepliesFreed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return repliesFreed_;
}

// Dispatches messages of the calling thread only, so it belongs on the thread that owns the
// windows. With 0 it handles what is waiting and returns.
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
    // Sleeps until new input or the rest of the time; `elapsed` is below `milliseconds` here, so
    // the difference cannot wrap.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
  }
}

bool HostSimulator::WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    // One last look at the deadline catches a condition that has just become true.
    if (GetTickCount() - start >= timeoutMs) return condition();
    PumpMessages(20);
  }
}

bool HostSimulator::WaitForLog(const std::string& text, DWORD timeoutMs) {
  // Searches the whole log joined together, so a line written before the wait also counts unless
  // ClearRecords removed it.
  return WaitUntil([&] { return LogText().find(text) != std::string::npos; }, timeoutMs);
}

void HostSimulator::SendCallStateFromOtherThread(uint32_t uid, const std::string& stateName) {
  // Sends only the event; the call table keeps its state.
  DeliverCallState(uid, stateName, CallEvent::kOtherThread);
}

// --- Calls ---

void HostSimulator::SetCalls(const std::vector<SimulatedCall>& calls) {
  std::lock_guard<std::mutex> lock(mutex_);
  AdvanceLocked();
  // Unlike AddCall, this sends no events.
  calls_.Reset(calls);
}

void HostSimulator::AddCall(uint32_t uid, const std::string& stateName, CallEvent event) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    AdvanceLocked();
    // Changed before the event goes out, so a plug-in that asks about the call while handling the
    // event gets the new state. Without an attached plug-in the change still holds.
    calls_.SetState(uid, stateName);
  }
  if (CanDeliverEvents()) DeliverCallState(uid, stateName, event);
}

void HostSimulator::EstablishCall(uint32_t uid, CallEvent event) {
  AddCall(uid, "ESTABLISHED", event);
}

void HostSimulator::CloseCall(uint32_t uid, CallEvent event) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A file that has run out by now is thereby completed, not cut by the closing.
    AdvanceLocked();
    calls_.Close(uid, NowLocked());
  }
  // The event is sent even when no live call had this uid.
  if (CanDeliverEvents()) DeliverCallState(uid, "CLOSED", event);
}

void HostSimulator::SetCurrentCall(uint32_t uid) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.ChooseCurrent(uid);
}

std::optional<CallRecord> HostSimulator::Call(uint32_t uid) {
  std::lock_guard<std::mutex> lock(mutex_);
  AdvanceLocked();
  return calls_.Snapshot(uid);
}

bool HostSimulator::SaveRecording(uint32_t uid, const std::wstring& path) {
  const std::optional<CallRecord> call = Call(uid);
  if (!call) return false;
  PcmSound sound;
  sound.sampleRate = kRecordingRate;
  // A file that is still playing is missing here, since its samples join the recording only when
  // it ends.
  sound.samples = call->recording;
  return WritePcmWav(path, sound);
}

// The clock runs under the lock, so it must not call simulator methods that take the lock
// themselves.
DWORD HostSimulator::NowLocked() const { return clock_ ? clock_() : GetTickCount(); }

void HostSimulator::AdvanceLocked() { calls_.Advance(NowLocked(), !audioErrorCountFrozen_); }

// --- Events ---

bool HostSimulator::CanDeliverEvents() const {
  // The event slot ends at byte 24, so a smaller table has no room for it.
  return attached_ && plugin_.api.size >= 24 && plugin_.api.onEvent != nullptr;
}

void HostSimulator::DeliverEvent(const std::string& name, const std::string& json,
                                 CallEvent how) {
  if (how == CallEvent::kNone) return;
  if (how == CallEvent::kThisThread) {
    SendEvent(name.c_str(), json.c_str());
    return;
  }
  std::thread sender([this, name, json] { SendEvent(name.c_str(), json.c_str()); });
  // The caller waits until the handler has returned and dispatches no messages meanwhile, so a
  // handler that waits for this thread would block both.
  sender.join();
}

void HostSimulator::DeliverCallState(uint32_t uid, const std::string& stateName,
                                     CallEvent how) {
  // Uid 7 gives {"uid":7,"stateName":"ESTABLISHED"}.
  const std::string json =
      "{\"uid\":" + std::to_string(uid) + ",\"stateName\":" + JsonQuote(stateName) + "}";
  DeliverEvent("call_state", json, how);
}

// --- Host window ---

HWND HostSimulator::HostWindowHandle() { return window_->Window(); }

HWND HostSimulator::CreateButton(int number, int width, int height) {
  const ButtonPlace place = window_->PlaceFor(number, width, height);
  return CreateButtonAt(number, place.x, place.y, width, height);
}

HWND HostSimulator::CreateButtonAt(int number, int x, int y, int width, int height) {
  HWND button = window_->CreateButton(number, ButtonPlace{x, y, width, height});
  // A failed creation leaves an earlier handle for this number in place.
  if (button != nullptr) RememberButton(number, button);
  return button;
}

bool HostSimulator::DestroyButton(int number) {
  // Forgotten first, so ButtonHandle gives null while the window is being destroyed.
  RememberButton(number, nullptr);
  return window_->DestroyButton(number);
}

bool HostSimulator::ResizeButton(int number, int width, int height) {
  return window_->ResizeButton(number, width, height);
}

HWND HostSimulator::ButtonHandle(int number) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = buttons_.find(number);
  // The window may have gone without DestroyButton, so a stored handle is checked before it is
  // given out.
  return found != buttons_.end() && IsWindow(found->second) ? found->second : nullptr;
}

std::vector<int> HostSimulator::ButtonClicks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return buttonClicks_;
}

void HostSimulator::RememberButton(int number, HWND button) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (button != nullptr) {
    buttons_[number] = button;
  } else {
    buttons_.erase(number);
  }
}

}  // namespace hostsim
