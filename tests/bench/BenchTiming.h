// The clock and the median of the benchmarks.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace bench {

// Turns performance counter readings into milliseconds, so that arrival stamps recorded elsewhere
// can be subtracted from NowMs() on one scale; the frequency is asked for once, on the first
// conversion.
inline double CounterToMs(int64_t counter) {
  static const double frequency = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return static_cast<double>(value.QuadPart);
  }();
  return static_cast<double>(counter) * 1000.0 / frequency;
}

// Milliseconds of the performance counter.
inline double NowMs() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return CounterToMs(counter.QuadPart);
}

// Sorts its own copy, so the caller's run order stays; 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace bench
