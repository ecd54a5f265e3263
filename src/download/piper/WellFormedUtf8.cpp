/*
 * Walks the text one sequence at a time, decoding each code point to check its range, and stops at
 * the first fault; empty text passes.
 */
#include "download/piper/WellFormedUtf8.h"

#include <cstddef>
#include <cstdint>

namespace parlix {

bool IsWellFormedUtf8(const std::string& text) {
  static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1
                          : (lead & 0xE0) == 0xC0 ? 2
                          : (lead & 0xF0) == 0xE0 ? 3
                          : (lead & 0xF8) == 0xF0 ? 4
                                                  : 0;
    if (length == 0 || text.size() - i < length) return false;
    // Keeps the lead byte's payload bits: for 0xE2, length 3, the mask is 0x0F and leaves 2.
    uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // The bytes C0 80 decode to 0, below the two-byte minimum 0x80, so they are refused as
    // overlong.
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace parlix
