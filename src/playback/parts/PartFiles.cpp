/*
 * Turns a part's samples into a WAV image with silence around them and, for calls, writes that
 * image to the profile directory. Local sound uses only the image builder, with its own lead.
 */
#include "playback/parts/PartFiles.h"

#include "playback/parts/EndRules.h"
#include "speech/Wav.h"
#include "util/files/FileUtil.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"

namespace parlix {
namespace {

constexpr size_t kFileNameChars = 16;
constexpr char kWriteFailedText[] = "failed to write WAV file to Vrel profile directory: ";

int32_t g_fileCounter = 0;

std::wstring NextFileName() {
  // The counter alternates 1, 0, 1, so the first file ends in _1.wav and the third reuses its
  // name.
  g_fileCounter = (g_fileCounter + 1) % 2;
  wchar_t suffix[kFileNameChars];
  FormatWideText(suffix, kFileNameChars, L"_%d.wav", g_fileCounter);
  return CurrentPaths().moduleBaseName + suffix;
}

}  // namespace

uint32_t BuildPaddedWav(const SpeechPart& part, uint32_t leadMs, uint32_t tailMs,
                        std::vector<uint8_t>& image) {
  const uint32_t rate = static_cast<uint32_t>(part.sampleRate);
  // Multiplying before dividing keeps the precision: 150 ms at 22050 Hz gives 3307 samples.
  const uint32_t lead = leadMs * rate / 1000;
  const uint32_t tail = rate * tailMs / 1000;
  std::vector<int16_t> padded;
  padded.reserve(lead + part.samples.size() + tail);
  padded.assign(lead, 0);
  padded.insert(padded.end(), part.samples.begin(), part.samples.end());
  padded.insert(padded.end(), tail, 0);
  BuildWav(padded, part.sampleRate, image);
  if (part.sampleRate <= 0) return 0;
  // The product is 64-bit because a 32-bit one would wrap beyond 4,294,967 samples, about 195 s at
  // 22050 Hz.
  return static_cast<uint32_t>(static_cast<uint64_t>(padded.size()) * 1000 / rate);
}

// Without a profile directory nothing can be played, not even locally: the
// file is written before the call-or-local decision.
bool WritePartFile(const SpeechPart& part, bool lastPart, std::wstring& name,
                   uint32_t& durationMs, std::string& error) {
  name = NextFileName();
  std::vector<uint8_t> image;
  durationMs = BuildPaddedWav(part, LeadMs(false), TailMs(lastPart), image);
  const std::wstring& profileDirectory = CurrentPaths().profileDirectory;
  // With an empty directory the path would start at the drive root.
  if (!profileDirectory.empty() &&
      WriteFileBytes(profileDirectory + L"\\" + name, image) == kWriteOk) {
    return true;
  }
  error = kWriteFailedText + WideToUtf8(profileDirectory);
  return false;
}

}  // namespace parlix
