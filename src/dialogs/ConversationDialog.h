// The conversation dialog (resource 500): the greeting, the typing sound, the
// hold phrase and speaking each sentence. UI thread only; modal.
#pragma once

#include "settings/Settings.h"

#include <windows.h>

namespace parlix {

// Runs the dialog over `owner` on a copy of the conversation fields of
// `settings`; true after OK with them updated, false with `settings`
// untouched.
bool RunConversationDialog(HINSTANCE instance, HWND owner, Settings& settings);

// The "Conversation..." command: the dialog over the main window; after OK
// the new values apply at once and are saved.
void EditConversationSettings();

}  // namespace parlix
