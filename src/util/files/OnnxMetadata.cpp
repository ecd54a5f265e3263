#include "util/files/OnnxMetadata.h"

#include "util/Owners.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace parlix {
namespace {

constexpr uint32_t kGraphField = 7;
constexpr uint32_t kMetadataField = 14;
constexpr uint32_t kKeyField = 1;
constexpr uint32_t kValueField = 2;

constexpr uint32_t kWireVarint = 0;
constexpr uint32_t kWireFixed64 = 1;
constexpr uint32_t kWireLength = 2;
constexpr uint32_t kWireStartGroup = 3;
constexpr uint32_t kWireEndGroup = 4;
constexpr uint32_t kWireFixed32 = 5;

constexpr size_t kMaxVarintBytes = 10;
constexpr size_t kMaxTagBytes = 5;     // a tag is a 32-bit varint
constexpr size_t kMaxLengthBytes = 5;  // so is a length, below 2^31
constexpr uint64_t kMaxLength = 0x7FFFFFFF;
constexpr int kMaxGroupDepth = 100;    // protobuf's own limit of nesting
constexpr size_t kBufferBytes = 1u << 16;

enum class Failure { kNone, kMalformed, kRead, kWrite, kCancelled };

// A model file read front to back through one buffer. What is skipped is
// read past in the buffer; only a skip beyond it seeks, and never while
// copying. While a copy runs, every byte consumed is written to its target.
class ModelStream {
 public:
  bool Open(const std::wstring& path) {
    file_.reset(_wfopen(path.c_str(), L"rb"));
    if (!file_) return false;
    setvbuf(file_.get(), nullptr, _IONBF, 0);  // the buffer is ours
    if (_fseeki64(file_.get(), 0, SEEK_END) != 0) return false;
    const int64_t size = _ftelli64(file_.get());
    if (size < 0 || _fseeki64(file_.get(), 0, SEEK_SET) != 0) return false;
    size_ = static_cast<uint64_t>(size);
    buffer_.resize(kBufferBytes);
    return true;
  }
  uint64_t size() const { return size_; }
  uint64_t position() const { return position_; }
  Failure failure() const { return failure_; }
  bool Fail(Failure failure) {
    if (failure_ == Failure::kNone) failure_ = failure;
    return false;
  }

  // The bytes that the following reads consume are appended to `bytes` (null: no longer).
  void Record(std::string* bytes) { record_ = bytes; }

  bool Byte(uint8_t& byte, uint64_t limit) {
    if (position_ >= limit) return Fail(Failure::kMalformed);
    if (next_ == filled_ && !Fill()) return false;
    byte = static_cast<uint8_t>(buffer_[next_++]);
    ++position_;
    if (record_ != nullptr) record_->push_back(static_cast<char>(byte));
    return true;
  }

  // Consumes `count` bytes, the first of which (up to `keep` in all) go to `held`.
  bool Take(uint64_t count, uint64_t limit, std::string* held = nullptr, size_t keep = 0) {
    if (position_ > limit || count > limit - position_) return Fail(Failure::kMalformed);
    while (count > 0) {
      if (next_ == filled_) {
        const bool holding = held != nullptr && held->size() < keep;
        if (copy_ == nullptr && !holding && count > kBufferBytes) return SeekAhead(count);
        if (!Fill()) return false;
      }
      const size_t n = static_cast<size_t>(std::min<uint64_t>(count, filled_ - next_));
      if (held != nullptr && held->size() < keep) {
        held->append(&buffer_[next_], std::min(n, keep - held->size()));
      }
      next_ += n;
      position_ += n;
      count -= n;
    }
    return true;
  }

  // ---- copying
  void SetCopy(FILE* target, const CopyProgress* progress) {
    target_ = target;
    progress_ = progress;
  }
  bool Write(const std::string& bytes) {
    if (fwrite(bytes.data(), 1, bytes.size(), target_) != bytes.size()) {
      return Fail(Failure::kWrite);
    }
    written_ += bytes.size();
    return true;
  }
  void StartCopy() {
    copy_ = target_;
    copyFrom_ = next_;
  }
  bool StopCopy() {
    const bool flushed = Flush();
    copy_ = nullptr;
    return flushed;
  }
  // Reports the bytes written; `always` also below a buffer's worth since the last report.
  bool Report(bool always) {
    if (progress_ == nullptr || !*progress_) return true;
    if (!always && written_ - reported_ < kBufferBytes) return true;
    reported_ = written_;
    return (*progress_)(written_) || Fail(Failure::kCancelled);
  }

 private:
  bool Fill() {
    if (!Flush()) return false;
    next_ = 0;
    copyFrom_ = 0;
    filled_ = fread(&buffer_[0], 1, buffer_.size(), file_.get());
    return filled_ > 0 || Fail(Failure::kRead);  // the file ended before its size
  }
  bool Flush() {
    if (copy_ != nullptr && next_ > copyFrom_) {
      const size_t n = next_ - copyFrom_;
      if (fwrite(&buffer_[copyFrom_], 1, n, copy_) != n) return Fail(Failure::kWrite);
      written_ += n;
      if (!Report(false)) return false;
    }
    copyFrom_ = next_;
    return true;
  }
  bool SeekAhead(uint64_t count) {
    position_ += count;
    next_ = filled_ = 0;
    if (_fseeki64(file_.get(), static_cast<int64_t>(position_), SEEK_SET) != 0) {
      return Fail(Failure::kRead);
    }
    return true;
  }

  FilePtr file_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  std::string buffer_;
  size_t next_ = 0;
  size_t filled_ = 0;
  Failure failure_ = Failure::kNone;
  std::string* record_ = nullptr;
  FILE* target_ = nullptr;
  FILE* copy_ = nullptr;
  size_t copyFrom_ = 0;
  const CopyProgress* progress_ = nullptr;
  uint64_t written_ = 0;
  uint64_t reported_ = 0;
};

bool ReadVarint(ModelStream& in, uint64_t limit, size_t maxBytes, uint64_t& value) {
  value = 0;
  for (size_t i = 0; i < maxBytes; ++i) {
    uint8_t byte = 0;
    if (!in.Byte(byte, limit)) return false;
    value |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) return true;
  }
  return in.Fail(Failure::kMalformed);
}

bool ReadTag(ModelStream& in, uint64_t limit, uint32_t& number, uint32_t& wireType) {
  uint64_t tag = 0;
  if (!ReadVarint(in, limit, kMaxTagBytes, tag)) return false;
  number = static_cast<uint32_t>(tag >> 3);
  wireType = static_cast<uint32_t>(tag & 7);
  if (tag > 0xFFFFFFFFu || number == 0 || wireType > kWireFixed32) {
    return in.Fail(Failure::kMalformed);
  }
  return true;
}

bool ReadLength(ModelStream& in, uint64_t limit, uint64_t& length) {
  if (!ReadVarint(in, limit, kMaxLengthBytes, length)) return false;
  if (length > kMaxLength || length > limit - in.position()) return in.Fail(Failure::kMalformed);
  return true;
}

// Skips the payload of a field whose tag has just been read, as protobuf
// skips an unknown field; a group ends at the end tag of its own number.
bool SkipPayload(ModelStream& in, uint64_t limit, uint32_t number, uint32_t wireType, int depth) {
  uint64_t value = 0;
  switch (wireType) {
    case kWireVarint:
      return ReadVarint(in, limit, kMaxVarintBytes, value);
    case kWireFixed64:
      return in.Take(8, limit);
    case kWireFixed32:
      return in.Take(4, limit);
    case kWireLength:
      return ReadLength(in, limit, value) && in.Take(value, limit);
    case kWireStartGroup:
      if (depth >= kMaxGroupDepth) return in.Fail(Failure::kMalformed);
      for (;;) {
        uint32_t inner = 0;
        uint32_t innerType = 0;
        if (!ReadTag(in, limit, inner, innerType)) return false;
        if (innerType == kWireEndGroup) return inner == number || in.Fail(Failure::kMalformed);
        if (!SkipPayload(in, limit, inner, innerType, depth + 1)) return false;
      }
    default:
      return in.Fail(Failure::kMalformed);  // the end of a group that is not open
  }
}

// A StringStringEntryProto ending at `end`: its key and value (the last of
// each, as for any singular field); other fields are skipped.
bool ReadEntry(ModelStream& in, uint64_t end, MetadataEntry& entry) {
  while (in.position() < end) {
    uint32_t number = 0;
    uint32_t wireType = 0;
    if (!ReadTag(in, end, number, wireType)) return false;
    if (wireType == kWireLength && (number == kKeyField || number == kValueField)) {
      uint64_t length = 0;
      if (!ReadLength(in, end, length)) return false;
      std::string& text = number == kKeyField ? entry.key : entry.value;
      text.clear();
      if (!in.Take(length, end, &text, kMaxHeldMetadataBytes)) return false;
      (number == kKeyField ? entry.keyWhole : entry.valueWhole) = length <= kMaxHeldMetadataBytes;
    } else if (!SkipPayload(in, end, number, wireType, 1)) {
      return false;
    }
  }
  return true;
}

using TakeEntry = std::function<void(MetadataEntry& entry)>;

// Walks the top-level fields to the last byte. Each metadata entry goes to
// `take`; when copying, every other field is copied, its header included.
bool WalkFields(ModelStream& in, bool copying, const TakeEntry& take) {
  bool sawGraph = false;
  const uint64_t end = in.size();
  while (in.position() < end) {
    std::string header;
    uint32_t number = 0;
    uint32_t wireType = 0;
    uint64_t length = 0;
    in.Record(&header);
    const bool headerRead = ReadTag(in, end, number, wireType) &&
                            (wireType != kWireLength || ReadLength(in, end, length));
    in.Record(nullptr);
    if (!headerRead) return false;
    if (number == kMetadataField && wireType == kWireLength) {
      MetadataEntry entry;
      if (!ReadEntry(in, in.position() + length, entry)) return false;
      if (take) take(entry);
      continue;
    }
    if (number == kGraphField && wireType == kWireLength) sawGraph = true;
    if (copying) {
      if (!in.Write(header)) return false;
      in.StartCopy();
    }
    const bool skipped = wireType == kWireLength ? in.Take(length, end)
                                                 : SkipPayload(in, end, number, wireType, 0);
    if (copying && !in.StopCopy()) return false;
    if (!skipped) return false;
  }
  return sawGraph || in.Fail(Failure::kMalformed);
}

OnnxFileCode CodeOf(Failure failure) {
  switch (failure) {
    case Failure::kNone:
      return OnnxFileCode::kOk;
    case Failure::kRead:
      return OnnxFileCode::kCannotOpen;
    case Failure::kWrite:
      return OnnxFileCode::kCannotWrite;
    case Failure::kCancelled:
      return OnnxFileCode::kCancelled;
    case Failure::kMalformed:
      break;
  }
  return OnnxFileCode::kNotOnnx;
}

void AppendVarint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

void AppendLengthField(std::string& out, uint32_t number, const std::string& payload) {
  AppendVarint(out, (static_cast<uint64_t>(number) << 3) | kWireLength);
  AppendVarint(out, payload.size());
  out += payload;
}

bool IsWanted(const std::vector<std::string>& wanted, const MetadataEntry& entry) {
  return entry.keyWhole && std::find(wanted.begin(), wanted.end(), entry.key) != wanted.end();
}

}  // namespace

OnnxFileCode ReadOnnxMetadata(const std::wstring& path, ModelMetadata& metadata,
                              const std::vector<std::string>* wanted) {
  metadata.clear();
  ModelStream in;
  if (!in.Open(path)) return OnnxFileCode::kCannotOpen;
  const bool read = WalkFields(in, false, [&](MetadataEntry& entry) {
    if (wanted == nullptr) {
      metadata.push_back(std::move(entry));
      return;
    }
    if (!IsWanted(*wanted, entry)) return;
    for (MetadataEntry& kept : metadata) {
      if (kept.key == entry.key) {
        kept = std::move(entry);
        return;
      }
    }
    metadata.push_back(std::move(entry));
  });
  if (!read) metadata.clear();
  return CodeOf(in.failure());
}

std::vector<std::string> MetadataValues(const ModelMetadata& metadata, const std::string& key) {
  std::vector<std::string> values;
  for (const MetadataEntry& entry : metadata) {
    if (entry.keyWhole && entry.key == key) values.push_back(entry.value);
  }
  return values;
}

const MetadataEntry* LastMetadataEntry(const ModelMetadata& metadata, const std::string& key) {
  for (auto entry = metadata.rbegin(); entry != metadata.rend(); ++entry) {
    if (entry->keyWhole && entry->key == key) return &*entry;
  }
  return nullptr;
}

std::string EncodeMetadataField(const MetadataEntry& entry) {
  std::string payload;
  AppendLengthField(payload, kKeyField, entry.key);
  AppendLengthField(payload, kValueField, entry.value);
  std::string field;
  AppendLengthField(field, kMetadataField, payload);
  return field;
}

OnnxFileCode CopyOnnxWithMetadata(const std::wstring& source, const std::wstring& target,
                                  const ModelMetadata& entries, const CopyProgress& progress) {
  ModelStream in;
  if (!in.Open(source)) return OnnxFileCode::kCannotOpen;
  FilePtr out(_wfopen(target.c_str(), L"wb"));
  if (!out) return OnnxFileCode::kCannotWrite;
  in.SetCopy(out.get(), &progress);
  if (WalkFields(in, true, nullptr) && in.Report(true)) {
    std::string tail;
    for (const MetadataEntry& entry : entries) tail += EncodeMetadataField(entry);
    in.Write(tail);
  }
  OnnxFileCode code = CodeOf(in.failure());
  if (!CloseWrittenFile(std::move(out)) && code == OnnxFileCode::kOk) {
    code = OnnxFileCode::kCannotWrite;
  }
  if (code != OnnxFileCode::kOk) DeleteFileW(target.c_str());
  return code;
}

}  // namespace parlix
