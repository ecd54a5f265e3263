// The window inside a button of the host's window: made as the button's
// borderless child, and watched every 500 ms, since the host may destroy
// the button's window (the plug-in's goes with it) or resize it at any
// time. It owns which button holds the window and whether a failure to
// embed was reported. UI thread only.
#pragma once

#include <windows.h>

namespace parlix {

// The embedding watch: a timer on the message window from start to stop,
// whose ticks go to CheckEmbeddedWindow.
constexpr UINT_PTR kEmbedTimerId = 2;
constexpr UINT kEmbedTimerMs = 500;

// Makes the window inside the button EmbedButtonId names, with its controls;
// reports once when there is no such button of this thread.
void CreateEmbeddedWindow();
// Every 500 ms while embedded: re-embeds a lost window, follows the button's
// size. Nothing for a free-standing window.
void CheckEmbeddedWindow();
// Whether the window sits in a host button.
bool IsEmbedded();
// The window went: it sits in no button any more.
void LeaveHostButton();
// The embedding button changed: a failure to embed is reported again.
void ReportEmbeddingFailureAgain();

}  // namespace parlix
