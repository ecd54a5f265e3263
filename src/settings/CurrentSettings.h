// The plug-in's settings record: the one the running plug-in works with, and
// the one the settings dialog edits while the plug-in is stopped. UI thread
// only. Code that keeps a reference across a modal loop (a dialog) must look
// the record up again afterwards: the host's settings entry can replace it
// meanwhile.
#pragma once

#include "settings/Settings.h"

#include <functional>

namespace parlix {

const Settings& CurrentSettings();
void ReplaceSettings(Settings settings);
// Changes some fields in place; the others stay as they are.
void ChangeSettings(const std::function<void(Settings&)>& change);

}  // namespace parlix
