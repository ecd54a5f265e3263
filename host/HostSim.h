// A stand-in for the Vrel softphone: loads a plug-in DLL by path, hands it the
// host table, answers host methods, keeps calls with a life of their own
// (states, audio input, files played into them in real time, audio error
// counters, sidetone, recordings), owns a host window with numbered buttons
// for embedding, sends "call_state" events, and records everything the
// plug-in asks. Used by the integration tests and the demo. It shares only
// the host's tables (hostapi/HostApi.h) with the plug-in, and its window
// drivers the control ids (resource.h).
//
// Threads
// - The host's UI thread is the thread that calls Load, Init, Start, Stop,
//   Unload, Release and ShowSettings; the plug-in creates its windows on it.
//   The host window and its buttons belong to it too: call the host window
//   functions (CreateButton, DestroyButton, ResizeButton, HostWindowHandle)
//   on that thread only.
// - Everything else (replies, options, calls, records) may be used from any
//   thread. All state is behind one mutex. The simulator never holds it while
//   it calls into the plug-in (start, stop, onEvent, ...) or creates or
//   destroys windows, because the plug-in calls back from there (log lines,
//   host methods, its windows' WM_DESTROY).
// - The plug-in may log from any thread; it calls host methods on its UI
//   thread, but the simulator answers them on whatever thread they come.
// - "call_state" events for AddCall, EstablishCall and CloseCall go out on a
//   thread of their own (as the real softphone may send them); the function
//   returns when onEvent has returned.
//
// Host methods: the requests, the default replies (when no SetReply scripts
// the method), the calls and the "call_state" event are described in
// docs/host-protocol.md, a table per method (replies: SimReplies.cpp).
//
// Helpers that drive windows as a user would (finding the plug-in's windows,
// typing, clicking, screenshots) are in UiDriver.h.
#pragma once

#include "CallAudio.h"
#include "hostapi/HostApi.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

class HostWindow;

struct HostRequest {
  std::string method;
  std::string params;  // the exact JSON text the plug-in sent
  DWORD threadId = 0;
  int64_t arrival = 0;  // QueryPerformanceCounter when the request came in
};

struct ScriptedReply {
  int32_t code = 0;
  std::optional<std::string> reply;  // none: no reply text at all
};

// An event handed to the plug-in's onEvent.
struct SentEvent {
  std::string name;
  std::string json;
  DWORD threadId = 0;  // the thread it was delivered on
};

// How the call functions tell the plug-in about a state change.
enum class CallEvent {
  kNone,         // only the call list changes
  kOtherThread,  // "call_state" from a new thread (as the softphone may), joined
  kThisThread,   // "call_state" on the calling thread
};

class HostSimulator {
 public:
  HostSimulator();
  ~HostSimulator();
  HostSimulator(const HostSimulator&) = delete;
  HostSimulator& operator=(const HostSimulator&) = delete;

  // --- The plug-in (UI thread) ---

  // Loads the DLL and resolves VrelPluginInit; false with a reason on failure.
  bool Load(const std::wstring& dllPath, std::string* error = nullptr);
  // Calls VrelPluginInit with tables of the given sizes; returns its result.
  int32_t Init(int32_t hostTableSize = 20, int32_t pluginTableSize = 28);
  // Calls VrelPluginInit with the given pointers as they are (for the
  // argument checks); the simulator's own tables are not involved.
  int32_t InitRaw(HostApi* hostApi, PluginApi* pluginApi) { return init_(hostApi, pluginApi); }
  // Unloads the plug-in (when attached), destroys the host window (buttons
  // can be created again later) and frees the DLL.
  void Release();

  HostApi& hostApi() { return hostApi_; }
  // The plug-in table as the plug-in filled it (slots beyond `size` stay
  // filled with a guard pattern so that stray writes show).
  const PluginApi& pluginApi() const { return plugin_.api; }
  bool GuardIntact() const;

  const char* Info() const;
  int32_t Start();
  int32_t Stop();
  void Unload();
  // Hands an event to onEvent on the calling thread, as it is (null allowed).
  void SendEvent(const char* name, const char* json);
  void ShowSettings(int32_t parentWindow);

  // --- Replies (any thread) ---

  // A scripted reply wins over the default behaviour of the method.
  void SetReply(const std::string& method, int32_t code, std::optional<std::string> reply);
  void ClearReply(const std::string& method);
  // Runs `action` inside every request for `method`, on the thread that
  // asked, once the simulator has done what the request asks (a file plays)
  // and before it returns, without its lock: a softphone whose methods
  // dispatch messages. The action may pump messages, which may call host
  // methods again. Null: none.
  void SetDuring(const std::string& method, std::function<void()> action);
  void SetProfileDirectory(const std::wstring& directory);
  // false: "PlayAudioFile" answers -5 without an error text (a softphone that
  // cannot play files into calls). Default true.
  void SetPlaybackAvailable(bool available);
  // true: the audio error counters never change (a softphone that does not
  // report the end of a file). Default false.
  void SetAudioErrorCountFrozen(bool frozen);
  // false: a call keeps no recording and of its played files only the latest,
  // so that a long run (thousands of files) keeps the simulator's size
  // constant. Counters, inputs and ends work as before. Default true.
  void SetCallRecordsKept(bool kept);
  // The clock that decides when a file has played to its end; null restores
  // GetTickCount. It is called with the simulator's mutex held and must not
  // call the simulator.
  void SetClock(std::function<DWORD()> clock);

  // --- Calls (any thread) ---

  // Replaces all calls by fresh live calls with the given states (no events).
  void SetCalls(const std::vector<SimulatedCall>& calls);
  // A call in the given state (a fresh one unless the uid is live), then an event.
  void AddCall(uint32_t uid, const std::string& stateName = "CALLING",
               CallEvent event = CallEvent::kOtherThread);
  void EstablishCall(uint32_t uid, CallEvent event = CallEvent::kOtherThread);
  // Ends a live call (a playing file is cut); its record stays for queries.
  // The event says "CLOSED" even when the uid was not live.
  void CloseCall(uint32_t uid, CallEvent event = CallEvent::kOtherThread);
  // The call "GetCallAudioState" without uid names while it is established;
  // 0: the lowest established call.
  void SetCurrentCall(uint32_t uid);
  // A copy of a live or closed call with everything played into it.
  std::optional<CallRecord> Call(uint32_t uid);
  // Writes the call's recording as a WAV file (kRecordingRate, mono, 16-bit);
  // false for an unknown call or a file that cannot be written.
  bool SaveRecording(uint32_t uid, const std::wstring& path);

  // --- Host window (UI thread) ---

  // The softphone's window, created and shown on first use.
  HWND HostWindowHandle();
  // Creates button `number` (control id and caption "Button N") in the host
  // window, at the place it had before or below all other buttons; null when
  // it exists already.
  HWND CreateButton(int number, int width, int height);
  HWND CreateButtonAt(int number, int x, int y, int width, int height);
  // Destroys the button and with it any window the plug-in embedded there.
  bool DestroyButton(int number);
  bool ResizeButton(int number, int width, int height);
  // Any thread: the button's handle, or null.
  HWND ButtonHandle(int number) const;
  // Any thread: numbers of host buttons clicked (BN_CLICKED), in order.
  std::vector<int> ButtonClicks() const;

  // --- Records (any thread) ---

  std::vector<HostRequest> Requests() const;
  std::vector<HostRequest> RequestsFor(const std::string& method) const;
  // The parameters of each request for `method`, in order.
  std::vector<std::string> ParamsFor(const std::string& method) const;
  std::vector<std::string> LogLines() const;
  std::vector<DWORD> LogThreads() const;
  std::string LogText() const;  // all lines joined
  std::vector<SentEvent> SentEvents() const;
  // Forgets requests, log lines, sent events and button clicks (calls keep
  // their records).
  void ClearRecords();
  int RepliesGiven() const;
  int RepliesFreed() const;

  // --- Waiting (the calling thread's message pump runs meanwhile) ---

  // Runs the message pump of the calling thread for `milliseconds` (0: what
  // is queued now). It translates and dispatches and calls no
  // IsDialogMessage, like a softphone whose loop knows nothing of the
  // plug-in's window; the keyboard tests rely on that.
  static void PumpMessages(DWORD milliseconds);
  // Pumps messages until `condition` holds (true) or the time is up (false).
  static bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);
  // Pumps messages until a log line contains `text` or the time is up.
  bool WaitForLog(const std::string& text, DWORD timeoutMs);
  // Sends a "call_state" event from a separate thread and waits until onEvent
  // has returned (the plug-in handles it on its own thread later). The call
  // list is not changed.
  void SendCallStateFromOtherThread(uint32_t uid, const std::string& stateName);

 private:
  static void VREL_STDCALL OnLog(void* context, const char* text);
  static int32_t VREL_STDCALL OnCallMethod(void* context, const char* method,
                                           const char* paramsJson, char** replyJson);
  static void VREL_STDCALL OnFreeResult(void* context, char* replyJson);

  // Default replies; called with the mutex held (SimReplies.cpp).
  ScriptedReply DefaultReply(const std::string& method, const char* paramsJson);
  ScriptedReply ReplyGetAppInfo() const;
  ScriptedReply ReplyGetCalls() const;
  ScriptedReply ReplyGetCallAudioState(const char* paramsJson);
  ScriptedReply ReplyPlayAudioFile(const char* paramsJson);
  ScriptedReply ReplySetAudioInput(const char* paramsJson);
  ScriptedReply ReplySidetone(const char* paramsJson);
  ScriptedReply ReplyRunScript(const char* paramsJson) const;
  DWORD NowLocked() const;
  void AdvanceLocked();

  bool CanDeliverEvents() const;
  void DeliverEvent(const std::string& name, const std::string& json, CallEvent how);
  void DeliverCallState(uint32_t uid, const std::string& stateName, CallEvent how);
  void RememberButton(int number, HWND button);

  struct GuardedPluginApi {
    PluginApi api;
    uint8_t guard[64];
  };

  HMODULE module_ = nullptr;
  VrelPluginInitFn init_ = nullptr;
  HostApi hostApi_ = {};
  GuardedPluginApi plugin_ = {};
  std::atomic<bool> attached_{false};
  std::unique_ptr<HostWindow> window_;  // UI thread only

  mutable std::mutex mutex_;
  std::map<std::string, ScriptedReply> replies_;
  std::map<std::string, std::function<void()>> during_;
  std::wstring profileDirectory_;
  bool playbackAvailable_ = true;
  bool audioErrorCountFrozen_ = false;
  std::function<DWORD()> clock_;
  CallTable calls_;
  std::map<int, HWND> buttons_;  // mirror of the host window's buttons for "RunScript"
  std::vector<int> buttonClicks_;
  std::vector<HostRequest> requests_;
  std::vector<std::string> logLines_;
  std::vector<DWORD> logThreads_;
  std::vector<SentEvent> sentEvents_;
  int repliesGiven_ = 0;
  int repliesFreed_ = 0;
};

// UTF-8 <-> UTF-16 for the simulator's own use.
std::string ToUtf8(const std::wstring& text);
std::wstring ToWide(const std::string& text);
// JSON string literal (with quotes) for a UTF-8 text.
std::string JsonQuote(const std::string& text);

}  // namespace hostsim
