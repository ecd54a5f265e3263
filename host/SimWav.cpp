/*
 * Converts between RIFF/WAVE images and 16-bit mono samples, and changes the rate or measures the
 * length of such samples. Reading goes from the file to a byte string, then to a walk over the
 * chunks, a check of the format and last a copy of the samples; each stage relies on the bounds
 * the one before it established. Writing builds the full image in memory before the file is
 * opened.
 */
#include "SimWav.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace hostsim {

namespace {

constexpr uint16_t kFormatPcm = 1;
// "RIFF", a 32-bit size and "WAVE"; each chunk then starts with a four-character id and a 32-bit
// size.
constexpr size_t kRiffHeaderBytes = 12;
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kFmtBytes = 16;

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Copies the bytes because the offset may be unaligned. The little-endian order of the file is
// also that of Windows, so no swap is needed. The caller must have checked that the bytes exist.
uint16_t Read16(const std::string& bytes, size_t offset) {
  uint16_t value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof(value));
  return value;
}

uint32_t Read32(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof(value));
  return value;
}

void Append16(std::string& out, uint16_t value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

void Append32(std::string& out, uint32_t value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

// Where the two chunks that matter lie; 0 offsets mean "not found".
struct ChunkPlaces {
  // 0 can mean "not found" because the earliest possible chunk body starts at byte 20.
  size_t fmtOffset = 0;
  uint32_t fmtSize = 0;
  size_t dataOffset = 0;
  uint32_t dataSize = 0;
};

bool FindChunks(const std::string& bytes, ChunkPlaces& places, std::string& error) {
  size_t position = kRiffHeaderBytes;
  // Fewer than eight bytes left cannot hold a chunk header and are ignored.
  while (position + kChunkHeaderBytes <= bytes.size()) {
    const std::string id = bytes.substr(position, 4);
    const uint32_t size = Read32(bytes, position + 4);
    const size_t body = position + kChunkHeaderBytes;
    // The first chunk of each kind wins; later duplicates are skipped.
    if (id == "fmt " && places.fmtOffset == 0) {
      places.fmtOffset = body;
      places.fmtSize = size;
    } else if (id == "data" && places.dataOffset == 0) {
      places.dataOffset = body;
      places.dataSize = size;
    }
    // Compared by subtraction, which cannot wrap because the loop condition keeps body within the
    // image; body + size could wrap where size_t has 32 bits.
    if (size > bytes.size() - body) {
      // Leaving the loop without an error lets the format be judged first: a stereo file with
      // cut-off data is reported as "not mono".
      if (id == "data") break;  // judged below
      error = "truncated " + id + " chunk";
      return false;
    }
    // A body of 5 bytes at offset 20 puts the next header at 26.
    position = body + size + (size & 1u);  // chunks are padded to even sizes
  }
  return true;
}

bool CheckFormat(const std::string& bytes, const ChunkPlaces& places, uint32_t& sampleRate,
                 std::string& error) {
  // With 16 bytes present, and FindChunks having refused a truncated fmt chunk, every read below
  // stays inside the image.
  if (places.fmtOffset == 0 || places.fmtSize < kFmtBytes) {
    error = "no fmt chunk";
    return false;
  }
  const uint16_t tag = Read16(bytes, places.fmtOffset);
  const uint16_t channels = Read16(bytes, places.fmtOffset + 2);
  sampleRate = Read32(bytes, places.fmtOffset + 4);
  const uint16_t bits = Read16(bytes, places.fmtOffset + 14);
  if (tag != kFormatPcm) {
    error = "not PCM (format tag " + std::to_string(tag) + ")";
  } else if (channels != 1) {
    error = "not mono (" + std::to_string(channels) + " channels)";
  } else if (bits != 16) {
    error = "not 16-bit (" + std::to_string(bits) + " bits)";
  } else if (sampleRate == 0) {
    error = "sample rate 0";
  } else {
    return true;
  }
  return false;
}

}  // namespace

// Leaves sound untouched unless every check passes.
bool ParsePcmWav(const std::string& bytes, PcmSound& sound, std::string& error) {
  if (bytes.size() < kRiffHeaderBytes || bytes.compare(0, 4, "RIFF") != 0 ||
      bytes.compare(8, 4, "WAVE") != 0) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  ChunkPlaces places;
  uint32_t sampleRate = 0;
  if (!FindChunks(bytes, places, error) || !CheckFormat(bytes, places, sampleRate, error)) {
    return false;
  }
  if (places.dataOffset == 0) {
    error = "no data chunk";
    return false;
  }
  if (places.dataSize > bytes.size() - places.dataOffset) {
    error = "truncated data chunk";
    return false;
  }
  sound.sampleRate = sampleRate;
  // An odd last byte is dropped: 7 bytes give 3 samples. A data chunk of size 0 is accepted as a
  // sound without samples.
  sound.samples.resize(places.dataSize / 2);
  if (!sound.samples.empty()) {
    std::memcpy(sound.samples.data(), bytes.data() + places.dataOffset, sound.samples.size() * 2);
  }
  return true;
}

bool ReadPcmWav(const std::wstring& path, PcmSound& sound, std::string& error) {
  FilePtr file(_wfopen(path.c_str(), L"rb"));
  if (!file) {
    error = "cannot open file";
    return false;
  }
  std::string bytes;
  char buffer[8192];
  size_t count = 0;
  while ((count = fread(buffer, 1, sizeof(buffer), file.get())) > 0) bytes.append(buffer, count);
  return ParsePcmWav(bytes, sound, error);
}

std::string BuildPcmWav(const PcmSound& sound) {
  const uint32_t dataBytes = static_cast<uint32_t>(sound.samples.size() * 2);
  std::string out = "RIFF";
  // The RIFF size leaves out its own eight-byte header: 4 for "WAVE", 24 for the fmt chunk and 8
  // for the data header make 36. 100 samples give 200 data bytes, a size field of 236 and a file
  // of 244 bytes.
  Append32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  Append32(out, kFmtBytes);
  Append16(out, kFormatPcm);
  Append16(out, 1);  // channels
  Append32(out, sound.sampleRate);
  Append32(out, sound.sampleRate * 2);  // bytes per second
  Append16(out, 2);                     // block align
  Append16(out, 16);                    // bits per sample
  out += "data";
  Append32(out, dataBytes);
  out.append(reinterpret_cast<const char*>(sound.samples.data()), dataBytes);
  return out;
}

bool WritePcmWav(const std::wstring& path, const PcmSound& sound) {
  const std::string bytes = BuildPcmWav(sound);
  FilePtr file(_wfopen(path.c_str(), L"wb"));
  if (!file) return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // Closing flushes buffered data and can fail, so it counts towards the result. It stands first
  // so that it also runs after a failed write, and release() prevents a second close.
  return fclose(file.release()) == 0 && written;
}

std::vector<int16_t> Resample(const int16_t* samples, size_t count, uint32_t fromRate,
                              uint32_t toRate) {
  if (fromRate == 0 || toRate == 0 || count == 0) return {};
  if (fromRate == toRate) return std::vector<int16_t>(samples, samples + count);
  // Multiplied in 64 bits before dividing: 160 samples from 8000 to 16000 give 320.
  const size_t outCount = static_cast<size_t>(static_cast<uint64_t>(count) * toRate / fromRate);
  std::vector<int16_t> out(outCount);
  const double step = static_cast<double>(fromRate) / toRate;
  for (size_t i = 0; i < outCount; ++i) {
    // In that example the step is 0.5, so output 3 lies at 1.5, halfway between samples 1 and 2.
    const double position = static_cast<double>(i) * step;
    const size_t index = static_cast<size_t>(position);
    const double fraction = position - static_cast<double>(index);
    const double first = samples[index];
    // Past the last sample there is nothing to blend with, so it is held.
    const double second = index + 1 < count ? samples[index + 1] : first;
    const double value = first + (second - first) * fraction;
    // The cast cuts towards zero, so half is added away from zero to round. The value lies between
    // two samples and cannot leave the 16-bit range.
    out[i] = static_cast<int16_t>(value < 0 ? value - 0.5 : value + 0.5);
  }
  return out;
}

uint32_t DurationMs(size_t count, uint32_t rate) {
  // 64-bit arithmetic keeps count * 1000 from wrapping; 4410 samples at 44100 last 100 ms.
  if (rate == 0) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(count) * 1000 / rate);
}

}  // namespace hostsim
