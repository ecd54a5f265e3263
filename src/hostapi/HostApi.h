// The binary interface between the Vrel host and a plug-in: the two function
// tables exchanged through the exported VrelPluginInit. Shared with the host
// simulator, so it depends on nothing but <cstdint>. 32-bit target: every
// field is 4 bytes.
#pragma once

#include <cstdint>

#if defined(_MSC_VER) || defined(__MINGW32__)
#define VREL_STDCALL __stdcall
#else
#define VREL_STDCALL
#endif

extern "C" {

// Owned by the host; valid from VrelPluginInit until the unload slot returns.
struct HostApi {
  int32_t size;  // bytes the host filled in
  void* context;
  void(VREL_STDCALL* log)(void* context, const char* text);
  int32_t(VREL_STDCALL* callMethod)(void* context, const char* method, const char* paramsJson,
                                    char** replyJson);
  void(VREL_STDCALL* freeResult)(void* context, char* replyJson);
};

// Owned by the host; the plug-in writes the slots that `size` covers.
struct PluginApi {
  int32_t size;
  const char*(VREL_STDCALL* getInfo)();
  int32_t(VREL_STDCALL* start)();
  int32_t(VREL_STDCALL* stop)();
  void(VREL_STDCALL* unload)();
  void(VREL_STDCALL* onEvent)(const char* eventName, const char* eventJson);
  void(VREL_STDCALL* showSettings)(int32_t parentWindow);
};

typedef int32_t(VREL_STDCALL* VrelPluginInitFn)(HostApi* hostApi, PluginApi* pluginApi);

}  // extern "C"

// Host result codes.
enum HostResult : int32_t {
  kHostOk = 0,
  kHostGenericError = -1,
  kHostInvalidArgument = -2,
  kHostUnknownMethod = -3,
  kHostTimeout = -4,
  kHostNotAvailable = -5,
};
