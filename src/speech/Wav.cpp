/*
 * Serialises 16-bit mono samples into a complete WAV image in memory. The header is written field
 * by field in file order and the samples follow, all through append helpers that put the low byte
 * first, so the bytes come out the same whatever the processor's byte order.
 */
#include "speech/Wav.h"

namespace parlix {
namespace {

// Copies exactly four characters and no terminator; the tag "fmt " therefore needs its trailing
// space.
void AppendBytes(std::vector<uint8_t>& image, const char* text) {
  image.insert(image.end(), text, text + 4);
}

void AppendU16(std::vector<uint8_t>& image, uint16_t value) {
  image.push_back(static_cast<uint8_t>(value & 0xFF));
  image.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU32(std::vector<uint8_t>& image, uint32_t value) {
  AppendU16(image, static_cast<uint16_t>(value & 0xFFFF));
  AppendU16(image, static_cast<uint16_t>(value >> 16));
}

}  // namespace

void BuildWav(const std::vector<int16_t>& samples, int32_t sampleRate,
              std::vector<uint8_t>& image) {
  const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
  const uint32_t rate = static_cast<uint32_t>(sampleRate);
  image.clear();
  image.reserve(44 + static_cast<size_t>(dataSize));
  AppendBytes(image, "RIFF");
  // This size leaves out the tag and itself: 100 samples give 200 data bytes and 236 here.
  AppendU32(image, dataSize + 36);
  AppendBytes(image, "WAVE");
  AppendBytes(image, "fmt ");
  AppendU32(image, 16);
  AppendU16(image, 1);  // PCM
  AppendU16(image, 1);  // mono
  AppendU32(image, rate);
  AppendU32(image, rate * 2);
  AppendU16(image, 2);
  AppendU16(image, 16);
  AppendBytes(image, "data");
  AppendU32(image, dataSize);
  for (int16_t sample : samples) AppendU16(image, static_cast<uint16_t>(sample));
}

}  // namespace parlix
