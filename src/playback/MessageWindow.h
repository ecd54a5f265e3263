// The hidden message-only window: speech results, host events and timers all
// arrive here, on the thread that started the plug-in.
#pragma once

#include <windows.h>

namespace parlix {

// Posted by the host event entry (any thread); lParam is a heap std::string
// "name\njson" that the receiver deletes.
constexpr UINT WM_HOST_EVENT = WM_APP + 2;

LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Removes and frees every speech result and host event still queued for the
// window (used by stop before the window is destroyed).
void DrainMessageWindowQueue(HWND window);

}  // namespace parlix
