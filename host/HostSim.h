// A stand-in for the Vrel softphone: loads a plug-in DLL by path, hands it the
// host table, answers host methods from a script, simulates calls and records
// everything the plug-in asks. Used by the integration tests and the demo.
// Thread roles: the thread that calls Start/Stop is the host's UI thread;
// log lines and events may come and go on any thread.
#pragma once

#include "plugin/HostApi.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct HostRequest {
  std::string method;
  std::string params;  // the exact JSON text the plug-in sent
  DWORD threadId = 0;
};

struct ScriptedReply {
  int32_t code = 0;
  std::optional<std::string> reply;  // none: no reply text at all
};

struct SimulatedCall {
  uint32_t uid = 0;
  std::string stateName;  // "ESTABLISHED", "CLOSED", ...
};

class HostSimulator {
 public:
  HostSimulator();
  ~HostSimulator();
  HostSimulator(const HostSimulator&) = delete;
  HostSimulator& operator=(const HostSimulator&) = delete;

  // Loads the DLL and resolves VrelPluginInit; false with a reason on failure.
  bool Load(const std::wstring& dllPath, std::string* error = nullptr);
  // Calls VrelPluginInit with tables of the given sizes; returns its result.
  int32_t Init(int32_t hostTableSize = 20, int32_t pluginTableSize = 28);
  // Calls VrelPluginInit with the given pointers as they are (for the
  // argument checks); the simulator's own tables are not involved.
  int32_t InitRaw(HostApi* hostApi, PluginApi* pluginApi) { return init_(hostApi, pluginApi); }
  // Unloads the plug-in (when attached) and frees the DLL.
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
  void SendEvent(const char* name, const char* json);
  void ShowSettings(int32_t parentWindow);

  // Replies. A scripted reply wins; otherwise "GetAppInfo" answers with the
  // profile directory, "GetCalls" with the simulated calls, and every other
  // method with -3 (unknown method) and no reply.
  void SetReply(const std::string& method, int32_t code, std::optional<std::string> reply);
  void ClearReply(const std::string& method);
  void SetProfileDirectory(const std::wstring& directory);
  void SetCalls(const std::vector<SimulatedCall>& calls);

  // Records.
  std::vector<HostRequest> Requests() const;
  std::vector<HostRequest> RequestsFor(const std::string& method) const;
  std::vector<std::string> LogLines() const;
  std::vector<DWORD> LogThreads() const;
  std::string LogText() const;  // all lines joined
  void ClearRecords();
  int RepliesGiven() const;
  int RepliesFreed() const;

  // Runs the message pump of the calling thread for `milliseconds`.
  static void PumpMessages(DWORD milliseconds);
  // Pumps messages until a log line contains `text` or the time is up.
  bool WaitForLog(const std::string& text, DWORD timeoutMs);
  // Posts a "call_state" event from a separate thread and waits for it to be
  // delivered (the plug-in handles it on its own thread later).
  void SendCallStateFromOtherThread(uint32_t uid, const std::string& stateName);

 private:
  static void VREL_STDCALL OnLog(void* context, const char* text);
  static int32_t VREL_STDCALL OnCallMethod(void* context, const char* method,
                                           const char* paramsJson, char** replyJson);
  static void VREL_STDCALL OnFreeResult(void* context, char* replyJson);
  std::optional<std::string> DefaultReply(const std::string& method, int32_t& code) const;

  struct GuardedPluginApi {
    PluginApi api;
    uint8_t guard[64];
  };

  HMODULE module_ = nullptr;
  VrelPluginInitFn init_ = nullptr;
  HostApi hostApi_ = {};
  GuardedPluginApi plugin_ = {};
  bool attached_ = false;

  mutable std::mutex mutex_;
  std::map<std::string, ScriptedReply> replies_;
  std::wstring profileDirectory_;
  std::vector<SimulatedCall> calls_;
  std::vector<HostRequest> requests_;
  std::vector<std::string> logLines_;
  std::vector<DWORD> logThreads_;
  int repliesGiven_ = 0;
  int repliesFreed_ = 0;
};

// UTF-8 <-> UTF-16 for the simulator's own use.
std::string ToUtf8(const std::wstring& text);
std::wstring ToWide(const std::string& text);
// JSON string literal (with quotes) for a UTF-8 text.
std::string JsonQuote(const std::string& text);

}  // namespace hostsim
