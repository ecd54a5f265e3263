#include "playback/MessageWindow.h"

#include "speech/SpeechWorker.h"
#include "ui/TextEntry.h"
#include "util/Json.h"
#include "util/Log.h"
#include "util/PluginState.h"
#include "util/PostedPayload.h"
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
        OnSpeechResult(AdoptPosted<SpeechResult>(lParam));
        return 0;
      case WM_HOST_EVENT:
        OnHostEvent(AdoptPosted<std::string>(lParam));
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
  DrainPosted<SpeechResult>(window, WM_SPEECH_RESULT);
  DrainPosted<std::string>(window, WM_HOST_EVENT);
}

}  // namespace parlix
