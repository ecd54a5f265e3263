// The bound shared by the learned words and pairs: the least often sent go
// first, of equal counts the least recent; but the newest always stay, or a
// record full of entries sent twice would drop every new one at once and
// never learn anything new. Any thread; no state.
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace parlix {

// Drops the entries (least recent first, each with a `count`) beyond `most`:
// of all but the `newestKept` last, the least often sent, of equal counts the
// least recent (lower position), leave; the rest keep their order. One
// selection finds all that leave, however many: O(n log n).
template <typename Entry>
void KeepMostUsed(std::vector<Entry>& entries, size_t most, size_t newestKept) {
  if (entries.size() <= most) return;
  const size_t excess = entries.size() - most;
  std::vector<size_t> order(entries.size() - std::min(newestKept, most));
  std::iota(order.begin(), order.end(), size_t{0});
  std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(excess - 1),
                   order.end(), [&entries](size_t a, size_t b) {
                     if (entries[a].count != entries[b].count) {
                       return entries[a].count < entries[b].count;
                     }
                     return a < b;
                   });
  std::vector<bool> leaving(entries.size(), false);
  for (size_t i = 0; i < excess; ++i) leaving[order[i]] = true;
  std::vector<Entry> kept;
  kept.reserve(most);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!leaving[i]) kept.push_back(std::move(entries[i]));
  }
  entries = std::move(kept);
}

}  // namespace parlix
