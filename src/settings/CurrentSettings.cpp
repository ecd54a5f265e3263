/*
 * Keeps one settings record that is overwritten in place, so a reference from CurrentSettings sees
 * each later change.
 */
#include "settings/CurrentSettings.h"

#include <utility>

namespace parlix {
namespace {

Settings g_settings;

}  // namespace

const Settings& CurrentSettings() { return g_settings; }

void ReplaceSettings(Settings settings) { g_settings = std::move(settings); }

void ChangeSettings(const std::function<void(Settings&)>& change) { change(g_settings); }

}  // namespace parlix
