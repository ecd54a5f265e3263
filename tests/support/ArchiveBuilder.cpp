/*
 * Builds tar streams in memory and compresses them with libbzip2. An entry is one header block
 * followed by its data padded to a block boundary, and both are appended to a single growing
 * string, so calls chain in stream order. The shorthand calls fill a TarHeader and funnel into
 * Add, which also accepts the unusual headers directly. No end-of-archive marker is added
 * automatically: the caller asks for it with ZeroBlocks before taking the bytes.
 */
#include "ArchiveBuilder.h"

#include <bzlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace testing_support {
namespace {

constexpr size_t kBlock = 512;

// Cuts text that is too long and leaves the remainder of a short field as it was, which is zeros
// in a fresh block. A text that fills the field gets no terminator.
void PutField(std::string& block, size_t offset, size_t length, const std::string& text) {
  std::memcpy(&block[offset], text.data(), text.size() < length ? text.size() : length);
}

// Writes length - 1 zero-padded digits and leaves the last byte as NUL: 0644 in 8 bytes becomes
// "0000644". An 11-digit size field ends just below 8 GiB; larger sizes need base256Size.
void PutOctal(std::string& block, size_t offset, size_t length, uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%0*llo", static_cast<int>(length - 1),
                static_cast<unsigned long long>(value));
  PutField(block, offset, length - 1, text);
}

std::string Padded(const std::string& data) {
  // The outer modulo keeps full blocks unpadded: 513 bytes gain 511 zeros, while 0 or 512 bytes
  // gain none.
  return data + std::string((kBlock - data.size() % kBlock) % kBlock, '\0');
}

}  // namespace

std::string TarHeaderBlock(const TarHeader& header) {
  std::string block(kBlock, '\0');
  PutField(block, 0, 100, header.name);
  PutOctal(block, 100, 8, 0644);
  PutOctal(block, 108, 8, 0);
  PutOctal(block, 116, 8, 0);
  if (header.base256Size) {
    block[124] = static_cast<char>(0x80);
    uint64_t size = header.data.size();
    // Big-endian, lowest byte last: a size of 513 puts 1 in byte 135 and 2 in byte 134.
    for (int i = 11; i >= 1; --i, size >>= 8) block[124 + i] = static_cast<char>(size & 0xFF);
  } else {
    PutOctal(block, 124, 12, header.data.size());
  }
  PutOctal(block, 136, 12, 1700000000);
  block[156] = header.type;
  PutField(block, 157, 100, header.linkName);
  if (header.ustarMagic) {
    // The literal is split because "\000" would be read as one octal escape. The explicit length
    // keeps the embedded NUL.
    PutField(block, 257, 8, std::string("ustar\0" "00", 8));
  } else {
    PutField(block, 257, 8, std::string("ustar  \0", 8));
  }
  PutField(block, 345, 155, header.prefix);
  // The checksum counts its own field as spaces, so this must follow every other field write.
  std::memset(&block[148], ' ', 8);
  long long sum = 0;
  for (char c : block) {
    // The two sums differ only for bytes from 0x80 up: 0xC3 adds 195 unsigned but -61 signed.
    sum += header.signedChecksum ? static_cast<signed char>(c) : static_cast<unsigned char>(c);
  }
  sum += header.checksumDelta;
  char text[16];
  std::snprintf(text, sizeof(text), "%06llo", static_cast<unsigned long long>(sum));
  PutField(block, 148, 7, text);
  // PutField copied just the six digits, so this byte still holds a space from the fill.
  block[154] = '\0';
  block[155] = ' ';
  return block;
}

TarBuilder& TarBuilder::Add(const TarHeader& header) {
  bytes_ += TarHeaderBlock(header);
  bytes_ += Padded(header.data);
  return *this;
}

TarBuilder& TarBuilder::Entry(const std::string& name, char type, const std::string& data,
                              const std::string& linkName) {
  TarHeader header;
  header.name = name;
  header.type = type;
  header.data = data;
  header.linkName = linkName;
  return Add(header);
}

TarBuilder& TarBuilder::File(const std::string& name, const std::string& data) {
  return Entry(name, '0', data);
}

TarBuilder& TarBuilder::Directory(const std::string& name) { return Entry(name, '5'); }

TarBuilder& TarBuilder::Symlink(const std::string& name, const std::string& target) {
  return Entry(name, '2', "", target);
}

// GNU tar's own spelling of a long-name header.
TarBuilder& TarBuilder::LongName(const std::string& name) {
  TarHeader header;
  header.name = "././@LongLink";
  header.type = 'L';
  header.ustarMagic = false;
  // The terminating NUL is part of the data and counts in the size field.
  header.data = name + std::string(1, '\0');
  return Add(header);
}

TarBuilder& TarBuilder::Pax(const std::string& records) {
  return Entry("PaxHeaders/entry", 'x', records);
}

TarBuilder& TarBuilder::ZeroBlocks(int count) {
  bytes_ += std::string(kBlock * static_cast<size_t>(count), '\0');
  return *this;
}

TarBuilder& TarBuilder::Raw(const std::string& bytes) {
  bytes_ += bytes;
  return *this;
}

std::string PaxRecord(const std::string& key, const std::string& value) {
  const std::string body = " " + key + "=" + value + "\n";
  // The length includes its own digits, so it grows until it fits. For "path" and "abc" the body
  // has 10 bytes: 11 fails, then 12 matches as 2 + 10.
  size_t length = body.size() + 1;
  while (std::to_string(length).size() + body.size() != length) ++length;
  return std::to_string(length) + body;
}

std::string Bzip2(const std::string& data) {
  std::vector<char> out(data.size() + data.size() / 100 + 1024);
  unsigned int outLength = static_cast<unsigned int>(out.size());
  std::vector<char> in(data.begin(), data.end());
  // Gives the library a non-null pointer for empty input. The extra byte is not compressed, since
  // the length passed is still 0.
  if (in.empty()) in.push_back('\0');
  const int status = BZ2_bzBuffToBuffCompress(out.data(), &outLength, in.data(),
                                              static_cast<unsigned int>(data.size()), 9, 0, 0);
  // Even empty input compresses to a non-empty stream, so an empty result means failure.
  if (status != BZ_OK) return std::string();
  return std::string(out.data(), outLength);
}

std::string NoiseVoiceArchive(const std::string& top, const std::string& modelName,
                              size_t modelBytes) {
  std::string model(modelBytes, '\0');
  // The fixed seed makes the archive identical on each run.
  uint32_t state = 12345;
  for (char& byte : model) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return Bzip2(TarBuilder()
                   .Directory(top + "/")
                   .File(top + "/" + modelName, model)
                   .File(top + "/tokens.txt", "_ 0\n")
                   .ZeroBlocks(2)
                   .bytes());
}

}  // namespace testing_support
