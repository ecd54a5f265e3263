/*
 * Holds the process-wide plug-in state: the paths are a plain global without a lock, while the
 * started flag is atomic and may cross threads.
 */
#include "util/RunningPlugin.h"

#include <atomic>
#include <utility>

namespace parlix {
namespace {

PluginPaths g_paths;
std::atomic<bool> g_started{false};

}  // namespace

const PluginPaths& CurrentPaths() { return g_paths; }

void SetCurrentPaths(PluginPaths paths) { g_paths = std::move(paths); }

bool IsPluginStarted() { return g_started.load(); }

void SetPluginStarted(bool started) { g_started.store(started); }

}  // namespace parlix
