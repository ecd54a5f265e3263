// WAV images and the file writer that stores them.
#include "speech/Wav.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace parlix;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::WriteTextFile;

namespace {

// Checks the byte layout of the images BuildWav produces and what WriteFileBytes leaves on disk.
// Header fields are read at fixed offsets by small helpers that join bytes low to high, so the
// result does not depend on the host's byte order or alignment. The helpers do no bounds check, so
// a test must confirm the image size before using them. The file tests work inside a ScratchDir
// and read the result back to compare it.
uint32_t U32At(const std::vector<uint8_t>& image, size_t offset) {
  return static_cast<uint32_t>(image[offset]) | static_cast<uint32_t>(image[offset + 1]) << 8 |
         static_cast<uint32_t>(image[offset + 2]) << 16 |
         static_cast<uint32_t>(image[offset + 3]) << 24;
}

uint16_t U16At(const std::vector<uint8_t>& image, size_t offset) {
  // Both bytes are promoted to int before the shift, so the cast narrows the joined value back to
  // 16 bits.
  return static_cast<uint16_t>(image[offset] | image[offset + 1] << 8);
}

std::string TagAt(const std::vector<uint8_t>& image, size_t offset) {
  return std::string(image.begin() + offset, image.begin() + offset + 4);
}

TEST(Wav, HeaderFieldsTable) {
  // Each sample takes two bytes: 3200 samples give 6400 data bytes, 6444 with the 44-byte header,
  // and a RIFF size of 6436, which leaves out the first 8 bytes.
  const struct {
    const char* name;
    size_t sampleCount;
    int32_t sampleRate;
    size_t size;
    uint32_t riffSize;
    uint32_t byteRate;
    uint32_t dataSize;
  } cases[] = {
      {"no samples", 0, 16000, 44, 36, 32000, 0},
      {"silence file", 3200, 16000, 6444, 6436, 32000, 6400},
      {"one sample at 22050 Hz", 1, 22050, 46, 38, 44100, 2},
      {"24000 Hz", 24000, 24000, 48044, 48036, 48000, 48000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image(7, 0xAB);  // replaced, not appended to
    BuildWav(std::vector<int16_t>(c.sampleCount, 0), c.sampleRate, image);
    // Must be fatal, since the reads below index up to byte 43 unchecked.
    ASSERT_EQ(image.size(), c.size);
    EXPECT_EQ(TagAt(image, 0), "RIFF");
    EXPECT_EQ(U32At(image, 4), c.riffSize);
    EXPECT_EQ(TagAt(image, 8), "WAVE");
    EXPECT_EQ(TagAt(image, 12), "fmt ");
    EXPECT_EQ(U32At(image, 16), 16u);
    EXPECT_EQ(U16At(image, 20), 1u);  // PCM
    EXPECT_EQ(U16At(image, 22), 1u);  // mono
    EXPECT_EQ(U32At(image, 24), static_cast<uint32_t>(c.sampleRate));
    EXPECT_EQ(U32At(image, 28), c.byteRate);
    EXPECT_EQ(U16At(image, 32), 2u);
    EXPECT_EQ(U16At(image, 34), 16u);
    EXPECT_EQ(TagAt(image, 36), "data");
    EXPECT_EQ(U32At(image, 40), c.dataSize);
    for (size_t i = 44; i < image.size(); ++i) ASSERT_EQ(image[i], 0) << i;
  }
}

TEST(Wav, ExactImageOfFourSamples) {
  std::vector<uint8_t> image;
  BuildWav({-2, 32767, -32768, 1}, 16000, image);
  // Low byte first: 0x80, 0x3E is 16000, 0x00, 0x7D is 32000, and the sample -2 becomes 0xFE,
  // 0xFF.
  const std::vector<uint8_t> expected = {
      'R',  'I',  'F',  'F',  44,   0,    0,    0,    'W', 'A', 'V', 'E',  //
      'f',  'm',  't',  ' ',  16,   0,    0,    0,    1,   0,   1,   0,    //
      0x80, 0x3E, 0,    0,    0x00, 0x7D, 0,    0,    2,   0,   16,  0,    //
      'd',  'a',  't',  'a',  8,    0,    0,    0,                         //
      0xFE, 0xFF, 0xFF, 0x7F, 0x00, 0x80, 0x01, 0x00,                      //
  };
  EXPECT_EQ(image, expected);
}

TEST(WriteFileBytes, WritesReplacesAndCreatesEmptyFiles) {
  ScratchDir dir;
  const std::wstring path = dir / L"speech.wav";
  // The old content is longer than the 50-byte image, so any leftover tail would show in the
  // comparison.
  ASSERT_TRUE(WriteTextFile(path, std::string(5000, 'x')));
  std::vector<uint8_t> image;
  BuildWav({1, 2, 3}, 8000, image);
  EXPECT_EQ(WriteFileBytes(path, image), kWriteOk);
  std::string content;
  ASSERT_TRUE(ReadFileBytes(path, content));
  EXPECT_EQ(content, std::string(image.begin(), image.end()));  // truncated first

  const std::wstring emptyPath = dir / L"empty.wav";
  EXPECT_EQ(WriteFileBytes(emptyPath, {}), kWriteOk);
  ASSERT_TRUE(ReadFileBytes(emptyPath, content));
  EXPECT_EQ(content, "");
}

TEST(WriteFileBytes, FileThatCannotBeCreated) {
  ScratchDir dir;
  const std::vector<uint8_t> image = {1, 2, 3};
  EXPECT_EQ(WriteFileBytes(dir / L"missing\\speech.wav", image), kWriteNotCreated);
  // The failed write must not have created the parent directory either.
  EXPECT_EQ(GetFileAttributesW((dir / L"missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(WriteFileBytes(dir.path(), image), kWriteNotCreated);  // a directory
}

}  // namespace
