// The plug-in's log: printf-style lines prefixed with "Parlix: ", handed to a
// sink. The host bridge sets the sink while a host is attached; without one
// the lines go to the debugger output. Any thread.
#pragma once

namespace parlix {

// Receives each finished log line (at most 2047 characters).
typedef void (*LogSinkFn)(const char* line);

// Replaces the sink; null sends the lines to the debugger output again.
void SetLogSink(LogSinkFn sink);

// printf-style; the message carries its own "\n". Prefixed with "Parlix: "
// and cut at 2047 characters.
void LogMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 1, 2)))
#endif
    ;

}  // namespace parlix
