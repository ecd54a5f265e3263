/*
 * Holds the plug-in's shared state as plain globals, but keeps the message window private behind a
 * lock that its getter, setter and the posting function share.
 */
#include "util/PluginState.h"

#include <mutex>

namespace parlix {

std::atomic<bool> Started{false};
bool EngineRunning = false;
HMODULE PluginModule = nullptr;
std::wstring ModuleBaseName;
std::wstring DataDirectory;
std::wstring ProfileDirectory;
std::wstring ConfigPath;
std::wstring SilenceFile;
HFONT UiFont = nullptr;

namespace {

std::mutex g_messageWindowLock;
HWND g_messageWindow = nullptr;

}  // namespace

HWND GetMessageWindow() {
  std::lock_guard<std::mutex> lock(g_messageWindowLock);
  return g_messageWindow;
}

void SetMessageWindow(HWND window) {
  std::lock_guard<std::mutex> lock(g_messageWindowLock);
  g_messageWindow = window;
}

bool PostToMessageWindow(UINT message, WPARAM wParam, LPARAM lParam) {
  // Held until the post is done, so SetMessageWindow waits for a running post and later ones see
  // the new value.
  std::lock_guard<std::mutex> lock(g_messageWindowLock);
  if (!Started.load() || g_messageWindow == nullptr) return false;
  return PostMessageW(g_messageWindow, message, wParam, lParam) != FALSE;
}

}  // namespace parlix
