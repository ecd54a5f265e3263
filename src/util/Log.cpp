#include "util/Log.h"

#include "util/text/TextUtil.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstring>

namespace parlix {
namespace {

constexpr size_t kLogBufferBytes = 2048;
constexpr char kLogPrefix[] = "Parlix: ";

// Read by every logging thread, written when a host attaches or detaches.
std::atomic<LogSinkFn> g_logSink{nullptr};

}  // namespace

void SetLogSink(LogSinkFn sink) { g_logSink.store(sink); }

void LogMessage(const char* format, ...) {
  char buffer[kLogBufferBytes];
  const size_t prefixLength = sizeof(kLogPrefix) - 1;
  std::memcpy(buffer, kLogPrefix, prefixLength + 1);
  va_list args;
  va_start(args, format);
  // Formats behind the 8 prefix characters, leaving 2040 bytes including the terminator.
  FormatTextV(buffer + prefixLength, kLogBufferBytes - prefixLength, format, args);
  va_end(args);
  buffer[kLogBufferBytes - 1] = '\0';
  // Loaded once, so a sink cleared meanwhile cannot turn the call into a null one.
  LogSinkFn sink = g_logSink.load();
  if (sink != nullptr) {
    sink(buffer);
  } else {
    OutputDebugStringA(buffer);
  }
}

}  // namespace parlix
