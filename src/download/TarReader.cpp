#include "download/TarReader.h"

#include <bzlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace parlix {
namespace {

constexpr size_t kBlockSize = 512;
constexpr uint64_t kMaxLongHeader = 65536;
constexpr size_t kSkipChunkBytes = 65536;

// Header fields: offset and length.
constexpr size_t kNameOffset = 0, kNameLength = 100;
constexpr size_t kSizeOffset = 124, kSizeLength = 12;
constexpr size_t kChecksumOffset = 148, kChecksumLength = 8;
constexpr size_t kTypeOffset = 156;
constexpr size_t kMagicOffset = 257, kMagicLength = 6;
constexpr size_t kPrefixOffset = 345, kPrefixLength = 155;
constexpr char kUstarMagic[kMagicLength] = {'u', 's', 't', 'a', 'r', '\0'};

constexpr char kTypeLongName = 'L';
constexpr char kTypePax = 'x';
constexpr char kTypeDirectory = '5';

constexpr char kTruncatedText[] = "corrupted or truncated archive";
constexpr char kChecksumText[] = "corrupted archive (header checksum) or not a tar.bz2 file";
constexpr char kLongHeaderText[] = "corrupted archive (long header)";
constexpr char kCorruptedText[] = "corrupted archive";

std::string FieldText(const uint8_t* block, size_t offset, size_t length) {
  const char* field = reinterpret_cast<const char*>(block + offset);
  const void* nul = std::memchr(field, 0, length);
  return std::string(field, nul ? static_cast<const char*>(nul) - field : length);
}

bool IsZeroBlock(const uint8_t* block) {
  return std::all_of(block, block + kBlockSize, [](uint8_t byte) { return byte == 0; });
}

// Unsigned bytes, the checksum field counted as blanks. A header summed over
// signed bytes (an old tar bug) does not match for non-ASCII names.
bool ChecksumMatches(const uint8_t* block) {
  uint64_t sum = 0;
  for (size_t i = 0; i < kBlockSize; ++i) {
    const bool inChecksum = i >= kChecksumOffset && i < kChecksumOffset + kChecksumLength;
    sum += inChecksum ? 0x20u : block[i];
  }
  return ParseTarNumber(block + kChecksumOffset, kChecksumLength) == sum;
}

// The name field, joined to the prefix field of a POSIX ustar header (a GNU
// header has "ustar  " as its magic and no prefix).
std::string HeaderName(const uint8_t* block) {
  std::string name = FieldText(block, kNameOffset, kNameLength);
  if (std::memcmp(block + kMagicOffset, kUstarMagic, kMagicLength) == 0) {
    const std::string prefix = FieldText(block, kPrefixOffset, kPrefixLength);
    if (!prefix.empty()) name = prefix + "/" + name;
  }
  return name;
}

// Rounded up to whole blocks; a size beyond any stream saturates instead of
// wrapping around, so reading it fails as a truncated entry.
uint64_t PaddedLength(uint64_t size) {
  const uint64_t mask = kBlockSize - 1;
  if (size > UINT64_MAX - mask) return UINT64_MAX & ~mask;
  return (size + mask) & ~mask;
}

// The value of the first "path=" record of pax extended header data, or "".
// Records are "<length> key=value\n", the length counting the whole record;
// a malformed record ends the scan.
std::string PaxPath(const std::string& data) {
  static const std::string kPathKey = "path=";
  size_t position = 0;
  while (position < data.size()) {
    const size_t blank = data.find(' ', position);
    if (blank == std::string::npos) break;
    uint64_t length = 0;
    for (size_t i = position; i < data.size() && data[i] >= '0' && data[i] <= '9'; ++i) {
      length = length * 10 + static_cast<uint64_t>(data[i] - '0');
      if (length > data.size()) break;
    }
    if (length == 0 || length > data.size() - position) break;
    const size_t end = position + static_cast<size_t>(length);  // one past the newline
    if (blank >= end - 1 || data[end - 1] != '\n') break;
    const std::string record = data.substr(blank + 1, end - 1 - (blank + 1));
    if (record.compare(0, kPathKey.size(), kPathKey) == 0) return record.substr(kPathKey.size());
    position = end;
  }
  return std::string();
}

TarEntryType EntryTypeOf(char type) {
  if (type == '0' || type == '\0' || type == '7') return TarEntryType::File;
  if (type == kTypeDirectory) return TarEntryType::Directory;
  return TarEntryType::Other;
}

}  // namespace

void Bz2ReadCloser::operator()(void* bz) const {
  int status = BZ_OK;
  BZ2_bzReadClose(&status, bz);
}

bool TarReader::Open(const std::wstring& path) {
  Close();
  file_.reset(_wfopen(path.c_str(), L"rb"));
  if (!file_) return false;
  int status = BZ_OK;
  BZFILE* bz = BZ2_bzReadOpen(&status, file_.get(), 0, 0, nullptr, 0);
  // When opening fails libbzip2 frees its handle itself.
  if (status != BZ_OK) return false;
  bz_.reset(bz);
  return bz_ != nullptr;
}

void TarReader::Close() {
  bz_.reset();
  file_.reset();
}

// Exact-size reads from the first bzip2 stream of the file; a second stream
// appended to the file is never read.
bool TarReader::ReadExact(uint8_t* buffer, size_t count) {
  lastCount_ = 0;
  if (endOfStream_ || streamError_ || !bz_) return false;
  while (lastCount_ < count) {
    int status = BZ_OK;
    const int wanted = static_cast<int>(count - lastCount_);
    const int got = BZ2_bzRead(&status, bz_.get(), buffer + lastCount_, wanted);
    if (status != BZ_OK && status != BZ_STREAM_END) {
      streamError_ = true;
      return false;
    }
    if (got > 0) lastCount_ += static_cast<size_t>(got);
    if (status == BZ_STREAM_END) {
      endOfStream_ = true;
      return lastCount_ == count;
    }
  }
  return true;
}

bool TarReader::ReadData(uint8_t* buffer, size_t capacity, size_t& count, std::string& error) {
  count = 0;
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(capacity, paddedLeft_));
  if (!ReadExact(buffer, wanted)) {
    error = kCorruptedText;
    return false;
  }
  paddedLeft_ -= wanted;
  count = static_cast<size_t>(std::min<uint64_t>(wanted, dataLeft_));
  dataLeft_ -= count;
  return true;
}

bool TarReader::SkipData(std::string& error) {
  if (paddedLeft_ > 0 && skipBuffer_.empty()) skipBuffer_.resize(kSkipChunkBytes);
  while (paddedLeft_ > 0) {
    size_t count = 0;
    if (!ReadData(skipBuffer_.data(), skipBuffer_.size(), count, error)) return false;
  }
  return true;
}

// A GNU long name or a pax header: it names the next entry.
bool TarReader::ReadLongHeader(char type, uint64_t size, std::string& error) {
  if (size > kMaxLongHeader) {
    error = kLongHeaderText;
    return false;
  }
  const uint64_t padded = PaddedLength(size);
  std::string data(static_cast<size_t>(padded), '\0');
  if (padded > 0 &&
      !ReadExact(reinterpret_cast<uint8_t*>(&data[0]), static_cast<size_t>(padded))) {
    error = kCorruptedText;
    return false;
  }
  data.resize(static_cast<size_t>(size));
  pendingName_ = type == kTypeLongName ? data.substr(0, data.find('\0')) : PaxPath(data);
  return true;
}

TarStep TarReader::StreamEnded(int zeroBlocks, std::string& error) const {
  const bool cleanEnd = !streamError_ && lastCount_ == 0;
  if (cleanEnd && (zeroBlocks == 1 || sawFileOrDirectory_)) return TarStep::End;
  error = kTruncatedText;
  return TarStep::Failed;
}

TarStep TarReader::Next(TarEntry& entry, std::string& error) {
  if (!SkipData(error)) return TarStep::Failed;
  uint8_t block[kBlockSize];
  int zeroBlocks = 0;
  for (;;) {
    if (!ReadExact(block, kBlockSize)) return StreamEnded(zeroBlocks, error);
    if (IsZeroBlock(block)) {
      if (++zeroBlocks == 2) return TarStep::End;
      continue;
    }
    zeroBlocks = 0;
    if (!ChecksumMatches(block)) {
      error = kChecksumText;
      return TarStep::Failed;
    }
    const uint64_t size = ParseTarNumber(block + kSizeOffset, kSizeLength);
    std::string name = HeaderName(block);
    if (!pendingName_.empty()) {
      name.swap(pendingName_);
      pendingName_.clear();
    }
    const char type = static_cast<char>(block[kTypeOffset]);
    if (type == kTypeLongName || type == kTypePax) {
      if (!ReadLongHeader(type, size, error)) return TarStep::Failed;
      continue;
    }
    entry.name = std::move(name);
    entry.type = EntryTypeOf(type);
    entry.size = size;
    dataLeft_ = size;
    paddedLeft_ = PaddedLength(size);
    if (entry.type != TarEntryType::Other) sawFileOrDirectory_ = true;
    return TarStep::Entry;
  }
}

uint64_t ParseTarNumber(const uint8_t* field, size_t length) {
  uint64_t value = 0;
  if (length == 0) return 0;
  if (field[0] & 0x80) {
    for (size_t i = 1; i < length; ++i) value = (value << 8) | field[i];
    return value;
  }
  for (size_t i = 0; i < length && field[i] != 0; ++i) {
    if (field[i] >= '0' && field[i] <= '7') value = value * 8 + (field[i] - '0');
  }
  return value;
}

}  // namespace parlix
