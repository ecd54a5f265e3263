// Tar streams built by hand, byte by byte, for the archives no tool writes:
// wrong or signed-byte checksums, base-256 sizes, hostile long names and pax
// records. Compressed with libbzip2. Test thread only.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

struct TarHeader {
  std::string name;          // the 100-byte name field (longer is cut)
  char type = '0';
  std::string data;          // the entry's data, padded to 512 bytes
  std::string prefix;        // the ustar prefix field
  std::string linkName;      // the link target field
  bool ustarMagic = true;    // "ustar\0" "00"; false: GNU "ustar  \0"
  bool base256Size = false;  // the size field in base-256
  bool signedChecksum = false;  // summed over signed bytes (an old tar bug)
  int checksumDelta = 0;        // added to the correct checksum
};

class TarBuilder {
 public:
  TarBuilder& Add(const TarHeader& header);
  // A ustar entry of the given type.
  TarBuilder& Entry(const std::string& name, char type, const std::string& data = "",
                    const std::string& linkName = "");
  TarBuilder& File(const std::string& name, const std::string& data);
  TarBuilder& Directory(const std::string& name);
  TarBuilder& Symlink(const std::string& name, const std::string& target);
  // A GNU 'L' header naming the next entry.
  TarBuilder& LongName(const std::string& name);
  // A pax 'x' header with the given records text ("<len> key=value\n"...).
  TarBuilder& Pax(const std::string& records);
  TarBuilder& ZeroBlocks(int count);
  TarBuilder& Raw(const std::string& bytes);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// One pax record with its correct length prefix.
std::string PaxRecord(const std::string& key, const std::string& value);
// The 512-byte header block alone.
std::string TarHeaderBlock(const TarHeader& header);
std::string Bzip2(const std::string& data);

// A voice archive: directory `top` with the model `modelName` made of
// `modelBytes` of noise (which bzip2 cannot shrink, so the archive is about
// as large) and a tokens file.
std::string NoiseVoiceArchive(const std::string& top, const std::string& modelName,
                              size_t modelBytes);

}  // namespace testing_support
