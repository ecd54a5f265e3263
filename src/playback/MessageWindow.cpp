/*
 * Passes posted messages on to speech handling, call state and the timers' checks. Speech results
 * and host events travel as objects behind lParam; AdoptPosted hands each to a unique_ptr, so it
 * is freed even when its handler returns early or throws.
 */
#include "playback/MessageWindow.h"

#include "playback/CallState.h"
#include "playback/PlaybackController.h"
#include "settings/Settings.h"
#include "speech/SpeechWorker.h"
#include "ui/MainWindow.h"
#include "util/Json.h"
#include "util/Log.h"
#include "util/PluginState.h"
#include "util/PostedPayload.h"

#include <memory>
#include <string>

namespace parlix {
namespace {

constexpr char kCallStateEvent[] = "call_state";

void OnHostEvent(std::unique_ptr<std::string> text) {
  if (!Started.load()) return;
  // The text is the event name, a newline, then JSON. For call_state the newline is at 10 and the
  // JSON starts at 11; comparing the whole prefix keeps longer names out.
  const size_t newline = text->find('\n');
  if (newline == std::string::npos || text->compare(0, newline, kCallStateEvent) != 0) return;
  Json::Value event;
  if (!ParseJson(text->substr(newline + 1), event) || !IsObjectOrNull(event)) return;
  HandleCallState(event);
}

void OnTimer(UINT_PTR id) {
  if (id == kPlaybackTimerId) {
    PollPlayback();
  } else if (id == kEmbedTimerId && GlobalSettings.EmbedButtonId >= 1) {
    CheckEmbeddedWindow();
  }
}

}  // namespace

LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // No exception may leave a window procedure, since its caller is system code.
  try {
    switch (message) {
      case WM_SPEECH_RESULT:
        HandleSpeechResult(AdoptPosted<SpeechResult>(lParam));
        return 0;
      case WM_HOST_EVENT:
        OnHostEvent(AdoptPosted<std::string>(lParam));
        return 0;
      case WM_TIMER:
        OnTimer(wParam);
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
