// Reads a bzip2-compressed tar archive entry by entry: the first bzip2
// stream of the file (libbzip2's file interface) holding POSIX ustar headers
// with their prefix field, GNU long names and the path record of pax
// extended headers, the last two naming the entry after them. Nothing is
// written anywhere; the caller decides what to do with each entry.
//
// Thread: whichever thread opened the reader uses it; one reader per archive.
#pragma once

#include "util/Owners.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace parlix {

enum class TarEntryType {
  File,       // regular and contiguous files
  Directory,
  Other,      // links, devices and the like: their data is skipped
};

struct TarEntry {
  std::string name;  // UTF-8 as stored (a long name or pax path replaces the header's)
  TarEntryType type = TarEntryType::Other;
  uint64_t size = 0;  // bytes of data
};

enum class TarStep {
  Entry,   // the next entry was read
  End,     // the archive ended properly
  Failed,  // the error text says why
};

// Closes a libbzip2 read handle (a BZFILE*, which bzlib.h declares as void).
struct Bz2ReadCloser {
  void operator()(void* bz) const;
};
using Bz2ReadPtr = std::unique_ptr<void, Bz2ReadCloser>;

class TarReader {
 public:
  // False when the file cannot be opened or libbzip2 refuses it.
  bool Open(const std::wstring& path);
  // Releases the archive file; the destructor does the same.
  void Close();

  // Moves to the next entry, first skipping whatever the caller left unread
  // of the current one. The archive ends with two zero blocks, or (written
  // by tools that stop early) where the compressed stream ends after one
  // zero block, or after an entry once a file or directory has been read.
  TarStep Next(TarEntry& entry, std::string& error);

  // True while the current entry has data left to read.
  bool DataLeft() const { return paddedLeft_ > 0; }
  // Reads the next part of the current entry's data: at most `capacity`
  // bytes from the stream, of which `count` are data (the rest is the
  // padding after the last part). False, with `error`, when the stream is
  // corrupt or ends within the data.
  bool ReadData(uint8_t* buffer, size_t capacity, size_t& count, std::string& error);

 private:
  bool ReadExact(uint8_t* buffer, size_t count);
  bool SkipData(std::string& error);
  bool ReadLongHeader(char type, uint64_t size, std::string& error);
  TarStep StreamEnded(int zeroBlocks, std::string& error) const;

  // Declared in this order so that the bzip2 handle closes before its file.
  FilePtr file_;
  Bz2ReadPtr bz_;
  bool endOfStream_ = false;
  bool streamError_ = false;
  size_t lastCount_ = 0;  // bytes delivered by the latest exact read
  std::string pendingName_;  // from a long name or pax header, for the next entry
  bool sawFileOrDirectory_ = false;
  uint64_t dataLeft_ = 0;    // data bytes of the current entry not yet read
  uint64_t paddedLeft_ = 0;  // the same with the padding to whole blocks
  std::vector<uint8_t> skipBuffer_;
};

// A numeric tar header field: base-256 when the first byte has its top bit
// set, else octal digits up to a NUL (other bytes skipped).
uint64_t ParseTarNumber(const uint8_t* field, size_t length);

}  // namespace parlix
