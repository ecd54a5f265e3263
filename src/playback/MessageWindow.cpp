#include "playback/MessageWindow.h"

#include "plugin/HostInterface.h"
#include "plugin/Lifecycle.h"
#include "speech/SpeechWorker.h"
#include "ui/TextEntry.h"
#include "util/Json.h"
#include "util/TextUtil.h"

#include <memory>
#include <string>

namespace parlix {
namespace {

void OnSpeechResult(std::unique_ptr<SpeechResult> result) {
  if (!Started.load()) return;
  if (result->kind == kRequestLoad) {
    if (result->status == kSpeechDone) {
      SetStatusText(std::wstring());
    } else {
      SetStatusText(L"Error: " + Utf8ToWide(result->error));
    }
  }
}

void OnHostEvent(std::unique_ptr<std::string> text) {
  if (!Started.load()) return;
  const size_t newline = text->find('\n');
  if (newline == std::string::npos || text->compare(0, newline, "call_state") != 0) return;
  Json::Value event;
  if (!ParseJson(text->substr(newline + 1), event) || !IsObjectOrNull(event)) return;
  // Call states are followed by the call handling, which hooks in here.
}

}  // namespace

LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    switch (message) {
      case WM_SPEECH_RESULT:
        OnSpeechResult(std::unique_ptr<SpeechResult>(reinterpret_cast<SpeechResult*>(lParam)));
        return 0;
      case WM_HOST_EVENT:
        OnHostEvent(std::unique_ptr<std::string>(reinterpret_cast<std::string*>(lParam)));
        return 0;
      case WM_TIMER:
        return 0;
      default:
        break;
    }
  } catch (...) {
    LogMessage("Unexpected error in the message window\n");
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void DrainMessageWindowQueue(HWND window) {
  MSG msg;
  while (PeekMessageW(&msg, window, WM_SPEECH_RESULT, WM_SPEECH_RESULT, PM_REMOVE)) {
    FreeSpeechResult(msg.lParam);
  }
  while (PeekMessageW(&msg, window, WM_HOST_EVENT, WM_HOST_EVENT, PM_REMOVE)) {
    delete reinterpret_cast<std::string*>(msg.lParam);
  }
}

}  // namespace parlix
