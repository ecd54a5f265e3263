// The hidden message-only window: speech results, host events and both
// timers arrive here, on the thread that started the plug-in, and its
// procedure hands each to its owner. Created by start, destroyed by stop.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace parlix {

constexpr wchar_t kMessageWindowClass[] = L"Vrel_Parlix_msg";
// Posted by the host event entry (any thread); the payload is a heap
// std::string "name\njson"; wParam: its number (NumberHostEvent).
constexpr UINT WM_HOST_EVENT = WM_APP + 2;
// The only host event the plug-in handles.
constexpr char kCallStateEvent[] = "call_state";

// Registers the class and creates the window; null on failure. UI thread.
HWND CreateMessageWindow();
// Closes the window to other threads, stops its timers, frees the messages
// still queued for it and destroys it. UI thread.
void DestroyMessageWindow();

// Posts a host event while the window is open; false when it is not or
// posting fails (the event is then freed). Any thread.
bool PostHostEvent(std::unique_ptr<std::string> text);

}  // namespace parlix
