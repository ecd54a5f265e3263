// The simulated softphone's own WAV handling: it reads the files the plug-in
// asks it to play (16-bit mono PCM only, as the softphone's call audio path
// accepts), resamples what it plays into a call to one recording rate, and
// writes recordings. Independent of the plug-in's WAV code on purpose, so a
// fault in one is not hidden by the same fault in the other.
// Any thread; no state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostsim {

struct PcmSound {
  uint32_t sampleRate = 0;
  std::vector<int16_t> samples;  // mono
};

// Parses a RIFF/WAVE image. Accepts only format tag 1 (PCM), one channel and
// 16 bits per sample with a positive rate and a data chunk that lies within
// the image; anything else gives false and a short error text such as
// "not mono (2 channels)".
bool ParsePcmWav(const std::string& bytes, PcmSound& sound, std::string& error);
// Reads and parses a file; "cannot open <path>" when it cannot be read.
bool ReadPcmWav(const std::wstring& path, PcmSound& sound, std::string& error);

// The canonical 44-byte-header image of a sound (RIFF, "fmt " of 16 bytes, data).
std::string BuildPcmWav(const PcmSound& sound);
bool WritePcmWav(const std::wstring& path, const PcmSound& sound);

// Linear-interpolation resampling; count * toRate / fromRate samples come out
// (rounded down). Equal rates copy.
std::vector<int16_t> Resample(const int16_t* samples, size_t count, uint32_t fromRate,
                              uint32_t toRate);

// Milliseconds that `count` samples at `rate` last (rounded down; 0 for rate 0).
uint32_t DurationMs(size_t count, uint32_t rate);

}  // namespace hostsim
