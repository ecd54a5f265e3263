// The exported entry point and the plug-in's slots in the host's table.
// No exception leaves towards the host: every slot catches everything.
#include "hostapi/HostApi.h"
#include "hostapi/HostInterface.h"
#include "plugin/Lifecycle.h"
#include "plugin/MessageWindow.h"
#include "util/Log.h"
#include "util/RunningPlugin.h"

#include "ParlixVersion.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

namespace parlix {
namespace {

constexpr char kInfoText[] =
    "{\"name\":\"Parlix\",\"version\":\"" PARLIX_VERSION "\",\"description\":\"Text-to-speech: typed text sent "
    "as call audio, offline neural voices (sherpa-onnx, Piper)\"}";

const char* VREL_STDCALL SlotGetInfo() { return kInfoText; }

int32_t VREL_STDCALL SlotStart() {
  try {
    return StartPlugin();
  } catch (...) {
    LogMessage("Unexpected error while starting\n");
    return -1;
  }
}

int32_t VREL_STDCALL SlotStop() {
  try {
    return StopPlugin();
  } catch (...) {
    LogMessage("Unexpected error while stopping\n");
    return 0;
  }
}

void VREL_STDCALL SlotUnload() {
  try {
    UnloadPlugin();
  } catch (...) {
    DetachHost();
  }
}

// Any thread: only posts to the message window, which owns the handling.
void VREL_STDCALL SlotOnEvent(const char* eventName, const char* eventJson) {
  if (eventName == nullptr || eventJson == nullptr) return;
  try {
    if (!IsPluginStarted() || std::strcmp(eventName, kCallStateEvent) != 0) return;
    auto text = std::make_unique<std::string>(eventName);
    text->append("\n").append(eventJson);
    PostHostEvent(std::move(text));
  } catch (...) {
    // Out of memory: the event is lost, the host is not disturbed.
  }
}

void VREL_STDCALL SlotShowSettings(int32_t parentWindow) {
  try {
    ShowSettingsEntry(parentWindow);
  } catch (...) {
    LogMessage("Unexpected error in the settings dialog\n");
  }
}

// Writes the slots in table order, each only when the table covers it.
void FillPluginApi(PluginApi* api) {
  const int32_t size = api->size;
  if (size < 8) return;
  api->getInfo = &SlotGetInfo;
  if (size < 12) return;
  api->start = &SlotStart;
  if (size < 16) return;
  api->stop = &SlotStop;
  if (size < 20) return;
  api->unload = &SlotUnload;
  if (size < 24) return;
  api->onEvent = &SlotOnEvent;
  if (size < 28) return;
  api->showSettings = &SlotShowSettings;
}

}  // namespace
}  // namespace parlix

extern "C" int32_t VREL_STDCALL VrelPluginInit(HostApi* hostApi, PluginApi* pluginApi) {
  if (hostApi == nullptr || pluginApi == nullptr) return -1;
  if (hostApi->size < 20) return -2;
  parlix::AttachHost(hostApi);
  parlix::FillPluginApi(pluginApi);
  return 0;
}
