#include "plugin/MessageWindow.h"

#include "conversation/Events.h"
#include "conversation/ahead/PreparedSpeech.h"
#include "playback/CallState.h"
#include "playback/PlaybackController.h"
#include "playback/cue/TypingCue.h"
#include "speech/worker/SpeechWorker.h"
#include "util/Json.h"
#include "util/Log.h"
#include "util/PathUtil.h"
#include "util/PostedPayload.h"
#include "util/RunningPlugin.h"
#include "window/Embedding.h"

#include <mutex>

namespace parlix {
namespace {

// Other threads post host events to the window. Setting the handle and
// posting share this lock, so once the window is closed nothing more can be
// posted that the drain at stop would miss.
std::mutex g_gate;
HWND g_window = nullptr;

void OnHostEvent(std::unique_ptr<std::string> text, uint32_t sentAt) {
  if (!IsPluginStarted()) return;
  const size_t newline = text->find('\n');
  if (newline == std::string::npos || text->compare(0, newline, kCallStateEvent) != 0) return;
  Json::Value event;
  if (!ParseJson(text->substr(newline + 1), event) || !IsObjectOrNull(event)) return;
  HandleCallState(event, sentAt);
}

// Speech made ahead stays with its keeper until it is asked for. Once the
// current voice has loaded, preparing can start and waiting calls are
// greeted.
void OnSpeechResult(std::unique_ptr<SpeechResult> result) {
  if (!result) return;
  const bool voiceLoaded = OnSpeechResultSeen(*result);
  result = KeepPreparedSpeech(std::move(result));
  if (!result) return;
  HandleSpeechResult(std::move(result));
  if (voiceLoaded && IsPluginStarted()) OnCurrentVoiceReady();
}

void OnTimer(UINT_PTR id) {
  if (id == kPlaybackTimerId) {
    PollPlayback();
  } else if (id == kEmbedTimerId) {
    CheckEmbeddedWindow();
  } else if (id == kTypingCueTimerId) {
    PollTypingCue();
  }
}

LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    switch (message) {
      case WM_SPEECH_RESULT:
        OnSpeechResult(AdoptPosted<SpeechResult>(lParam));
        return 0;
      case WM_HOST_EVENT:
        OnHostEvent(AdoptPosted<std::string>(lParam), static_cast<uint32_t>(wParam));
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

bool RegisterMessageWindowClass() {
  WNDCLASSEXW messageClass = {};
  messageClass.cbSize = sizeof(messageClass);
  messageClass.lpfnWndProc = &MessageWindowProc;
  messageClass.hInstance = GetOwnModule();
  messageClass.lpszClassName = kMessageWindowClass;
  // A class still registered from an earlier start counts.
  return RegisterClassExW(&messageClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

HWND CreateMessageWindow() {
  if (!RegisterMessageWindowClass()) return nullptr;
  HWND window = CreateWindowExW(0, kMessageWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetOwnModule(), nullptr);
  if (window == nullptr) {
    UnregisterClassW(kMessageWindowClass, GetOwnModule());
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_gate);
  g_window = window;
  return window;
}

// Closed to other threads first, then drained: an event posted before the
// close is drained and freed here, and none can be posted after it.
void DestroyMessageWindow() {
  HWND window = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_gate);
    window = g_window;
    g_window = nullptr;
  }
  if (window == nullptr) return;
  KillTimer(window, kPlaybackTimerId);
  KillTimer(window, kEmbedTimerId);
  KillTimer(window, kTypingCueTimerId);
  DrainPosted<SpeechResult>(window, WM_SPEECH_RESULT);
  DrainPosted<std::string>(window, WM_HOST_EVENT);
  DestroyWindow(window);
  UnregisterClassW(kMessageWindowClass, GetOwnModule());
}

bool PostHostEvent(std::unique_ptr<std::string> text) {
  return PostOwnedWith(
      [](LPARAM lParam) {
        std::lock_guard<std::mutex> lock(g_gate);
        if (!IsPluginStarted() || g_window == nullptr) return false;
        // Numbered as it is sent: what playback had taken by then belonged
        // to the calls as they were.
        return PostMessageW(g_window, WM_HOST_EVENT, NumberHostEvent(), lParam) != FALSE;
      },
      std::move(text));
}

}  // namespace parlix
