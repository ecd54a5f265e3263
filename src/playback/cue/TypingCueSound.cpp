#include "playback/cue/TypingCueSound.h"

#include <algorithm>
#include <cmath>

namespace parlix {
namespace {

// When each key is struck (ms) and how hard (of the peak): uneven, as a
// person types, and never more than a quarter second apart, so that the
// caller hears a steady activity rather than single ticks.
struct Stroke {
  uint32_t atMs;
  float strength;
};
constexpr Stroke kStrokes[] = {
    {30, 0.85f},  {210, 1.0f},  {340, 0.7f},  {560, 0.9f},  {700, 0.75f},
    {890, 1.0f},  {1010, 0.8f}, {1120, 0.65f},
};
constexpr float kPi = 3.14159265f;

// A fixed sequence of noise, so that the file is the same on every start.
class Noise {
 public:
  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
  }

 private:
  uint32_t state_ = 0x2545F491u;
};

// One key: a sharp click of noise over a short, low knock of the key cap,
// both dying away within about 15 ms.
void AddStroke(std::vector<float>& samples, const Stroke& stroke, Noise& noise) {
  const float rate = static_cast<float>(kTypingCueSampleRate);
  const size_t start = static_cast<size_t>(stroke.atMs) * kTypingCueSampleRate / 1000;
  const size_t length = static_cast<size_t>(kTypingCueSampleRate) * 18 / 1000;
  for (size_t i = 0; i < length && start + i < samples.size(); ++i) {
    const float t = static_cast<float>(i) / rate;
    const float click = noise.Next() * std::exp(-t / 0.0012f);
    const float knock = 0.6f * std::sin(2.0f * kPi * 1400.0f * t) * std::exp(-t / 0.004f);
    samples[start + i] += stroke.strength * (click + knock);
  }
}

}  // namespace

std::vector<int16_t> TypingCueSamples() {
  std::vector<float> mixed(static_cast<size_t>(kTypingCueSampleRate) * kTypingCueMs / 1000, 0.0f);
  Noise noise;
  for (const Stroke& stroke : kStrokes) AddStroke(mixed, stroke, noise);
  float loudest = 0.0f;
  for (float sample : mixed) loudest = std::max(loudest, std::fabs(sample));
  const float scale = loudest > 0.0f ? static_cast<float>(kTypingCuePeak) / loudest : 0.0f;
  std::vector<int16_t> samples(mixed.size());
  std::transform(mixed.begin(), mixed.end(), samples.begin(), [scale](float sample) {
    return static_cast<int16_t>(std::lround(sample * scale));
  });
  return samples;
}

}  // namespace parlix
