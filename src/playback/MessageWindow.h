// The hidden message-only window: speech results, host events and timers all
// arrive here, on the thread that started the plug-in.
#pragma once

#include <windows.h>

namespace parlix {

LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Removes and frees every speech result and host event still queued for the
// window (used by stop before the window is destroyed).
void DrainMessageWindowQueue(HWND window);

}  // namespace parlix
