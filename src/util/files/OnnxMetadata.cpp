#include "util/files/OnnxMetadata.h"

#include "util/Owners.h"

#include <windows.h>

#include <cstdio>

namespace parlix {
namespace {

constexpr uint32_t kGraphField = 7;
constexpr uint32_t kMetadataField = 14;
constexpr uint32_t kKeyField = 1;
constexpr uint32_t kValueField = 2;

constexpr uint32_t kWireVarint = 0;
constexpr uint32_t kWireFixed64 = 1;
constexpr uint32_t kWireLength = 2;
constexpr uint32_t kWireFixed32 = 5;

constexpr size_t kMaxVarintBytes = 10;
constexpr size_t kCopyChunkBytes = 65536;
// A metadata entry is a few short strings; a longer one is not parsed (it is
// skipped, and copied unchanged) rather than held in memory.
constexpr uint64_t kMaxEntryBytes = 1u << 20;

// One top-level field: where it starts, where its payload starts, where it ends.
struct FieldSpan {
  uint32_t number = 0;
  uint32_t wireType = 0;
  uint64_t start = 0;
  uint64_t payload = 0;
  uint64_t end = 0;
};

// Reads a file front to back with seeks for the parts it skips.
class ModelFile {
 public:
  bool Open(const std::wstring& path) {
    file_.reset(_wfopen(path.c_str(), L"rb"));
    if (!file_) return false;
    if (_fseeki64(file_.get(), 0, SEEK_END) != 0) return false;
    const int64_t size = _ftelli64(file_.get());
    if (size < 0 || _fseeki64(file_.get(), 0, SEEK_SET) != 0) return false;
    size_ = static_cast<uint64_t>(size);
    return true;
  }
  uint64_t size() const { return size_; }
  uint64_t position() const { return position_; }
  bool AtEnd() const { return position_ >= size_; }

  bool ReadVarint(uint64_t& value) {
    value = 0;
    for (size_t i = 0; i < kMaxVarintBytes; ++i) {
      const int c = AtEnd() ? EOF : fgetc(file_.get());
      if (c == EOF) return false;
      ++position_;
      value |= static_cast<uint64_t>(c & 0x7F) << (7 * i);
      if ((c & 0x80) == 0) return true;
    }
    return false;
  }
  bool Read(std::string& bytes, uint64_t count) {
    if (count > size_ - position_) return false;
    bytes.resize(static_cast<size_t>(count));
    if (count != 0 && fread(&bytes[0], 1, bytes.size(), file_.get()) != bytes.size()) {
      return false;
    }
    position_ += count;
    return true;
  }
  bool SeekTo(uint64_t position) {
    if (position > size_) return false;
    if (_fseeki64(file_.get(), static_cast<int64_t>(position), SEEK_SET) != 0) return false;
    position_ = position;
    return true;
  }
  FILE* get() const { return file_.get(); }

 private:
  FilePtr file_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
};

// A message held in memory (a metadata entry), read like the file.
class MessageBytes {
 public:
  explicit MessageBytes(const std::string& bytes) : bytes_(bytes) {}
  uint64_t size() const { return bytes_.size(); }
  uint64_t position() const { return position_; }
  bool AtEnd() const { return position_ >= bytes_.size(); }
  bool ReadVarint(uint64_t& value) {
    value = 0;
    for (size_t i = 0; i < kMaxVarintBytes && !AtEnd(); ++i) {
      const uint8_t c = static_cast<uint8_t>(bytes_[static_cast<size_t>(position_++)]);
      value |= static_cast<uint64_t>(c & 0x7F) << (7 * i);
      if ((c & 0x80) == 0) return true;
    }
    return false;
  }
  std::string Payload(const FieldSpan& field) const {
    return bytes_.substr(static_cast<size_t>(field.payload),
                         static_cast<size_t>(field.end - field.payload));
  }
  void SeekTo(uint64_t position) { position_ = position; }

 private:
  const std::string& bytes_;
  uint64_t position_ = 0;
};

// The field that starts at the source's position; the position is left at
// its payload. False for anything a protobuf message cannot hold there.
template <typename Source>
bool ReadFieldHeader(Source& file, FieldSpan& field) {
  field.start = file.position();
  uint64_t tag = 0;
  if (!file.ReadVarint(tag)) return false;
  if (tag >> 3 == 0 || tag >> 3 > 0x1FFFFFFF) return false;
  field.number = static_cast<uint32_t>(tag >> 3);
  field.wireType = static_cast<uint32_t>(tag & 7);
  uint64_t length = 0;
  switch (field.wireType) {
    case kWireVarint: {
      uint64_t ignored = 0;
      if (!file.ReadVarint(ignored)) return false;
      field.payload = file.position();
      field.end = field.payload;
      return true;
    }
    case kWireFixed64:
      length = 8;
      break;
    case kWireFixed32:
      length = 4;
      break;
    case kWireLength:
      if (!file.ReadVarint(length)) return false;
      break;
    default:
      return false;  // groups are obsolete and absent from ONNX; 6 and 7 do not exist
  }
  field.payload = file.position();
  if (length > file.size() - field.payload) return false;
  field.end = field.payload + length;
  return true;
}

// The fields ONNX gives a fixed shape: the graph and the metadata are
// messages, a wrong wire type means the file is something else.
bool HasExpectedWireType(const FieldSpan& field) {
  if (field.number == kGraphField || field.number == kMetadataField) {
    return field.wireType == kWireLength;
  }
  return true;
}

// A StringStringEntryProto: key and value; other fields are skipped.
bool ParseEntry(const std::string& bytes, MetadataEntry& entry) {
  MessageBytes message(bytes);
  while (!message.AtEnd()) {
    FieldSpan field;
    if (!ReadFieldHeader(message, field)) return false;
    if (field.wireType == kWireLength && field.number == kKeyField) {
      entry.key = message.Payload(field);
    } else if (field.wireType == kWireLength && field.number == kValueField) {
      entry.value = message.Payload(field);
    }
    message.SeekTo(field.end);
  }
  return true;
}

// Walks the top-level fields to the last byte; `visit` sees each one with
// the file positioned at its payload and may read it. The walk then goes on
// at the field's end.
template <typename Visit>
OnnxFileCode WalkFields(ModelFile& file, Visit visit) {
  bool sawGraph = false;
  while (!file.AtEnd()) {
    FieldSpan field;
    if (!ReadFieldHeader(file, field) || !HasExpectedWireType(field)) {
      return OnnxFileCode::kNotOnnx;
    }
    if (field.number == kGraphField) sawGraph = true;
    const OnnxFileCode code = visit(field);
    if (code != OnnxFileCode::kOk) return code;
    if (!file.SeekTo(field.end)) return OnnxFileCode::kCannotOpen;
  }
  return sawGraph ? OnnxFileCode::kOk : OnnxFileCode::kNotOnnx;
}

// The metadata entry of a field 14; false when it does not parse. A field
// too long to be an ordinary entry gives true with `parsed` false.
bool ReadEntry(ModelFile& file, const FieldSpan& field, MetadataEntry& entry, bool& parsed) {
  parsed = false;
  if (field.end - field.payload > kMaxEntryBytes) return true;
  std::string bytes;
  if (!file.Read(bytes, field.end - field.payload)) return false;
  if (!ParseEntry(bytes, entry)) return false;
  parsed = true;
  return true;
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

bool IsReplacedKey(const ModelMetadata& entries, const std::string& key) {
  for (const MetadataEntry& entry : entries) {
    if (entry.key == key) return true;
  }
  return false;
}

// Copies bytes [from, to) of `file` to `out`, reporting each chunk.
OnnxFileCode CopyRange(ModelFile& file, uint64_t from, uint64_t to, FILE* out,
                       uint64_t& written, const CopyProgress& progress) {
  if (!file.SeekTo(from)) return OnnxFileCode::kCannotOpen;
  std::vector<char> chunk(kCopyChunkBytes);
  uint64_t left = to - from;
  while (left > 0) {
    const size_t count = left < kCopyChunkBytes ? static_cast<size_t>(left) : kCopyChunkBytes;
    if (fread(chunk.data(), 1, count, file.get()) != count) return OnnxFileCode::kCannotOpen;
    if (fwrite(chunk.data(), 1, count, out) != count) return OnnxFileCode::kCannotWrite;
    left -= count;
    written += count;
    if (progress && !progress(written)) return OnnxFileCode::kCancelled;
  }
  return OnnxFileCode::kOk;
}

OnnxFileCode CopyFields(ModelFile& file, FILE* out, const ModelMetadata& entries,
                        const CopyProgress& progress) {
  uint64_t written = 0;
  return WalkFields(file, [&](const FieldSpan& field) {
    if (field.number == kMetadataField) {
      MetadataEntry entry;
      bool parsed = false;
      if (!ReadEntry(file, field, entry, parsed)) return OnnxFileCode::kNotOnnx;
      if (parsed && IsReplacedKey(entries, entry.key)) return OnnxFileCode::kOk;
    }
    return CopyRange(file, field.start, field.end, out, written, progress);
  });
}

}  // namespace

OnnxFileCode ReadOnnxMetadata(const std::wstring& path, ModelMetadata& metadata) {
  metadata.clear();
  ModelFile file;
  if (!file.Open(path)) return OnnxFileCode::kCannotOpen;
  return WalkFields(file, [&](const FieldSpan& field) {
    if (field.number != kMetadataField) return OnnxFileCode::kOk;
    MetadataEntry entry;
    bool parsed = false;
    if (!ReadEntry(file, field, entry, parsed)) return OnnxFileCode::kNotOnnx;
    if (parsed) metadata.push_back(entry);
    return OnnxFileCode::kOk;
  });
}

std::vector<std::string> MetadataValues(const ModelMetadata& metadata, const std::string& key) {
  std::vector<std::string> values;
  for (const MetadataEntry& entry : metadata) {
    if (entry.key == key) values.push_back(entry.value);
  }
  return values;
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
  ModelFile file;
  if (!file.Open(source)) return OnnxFileCode::kCannotOpen;
  FilePtr out(_wfopen(target.c_str(), L"wb"));
  if (!out) return OnnxFileCode::kCannotWrite;
  OnnxFileCode code = CopyFields(file, out.get(), entries, progress);
  if (code == OnnxFileCode::kOk) {
    std::string tail;
    for (const MetadataEntry& entry : entries) tail += EncodeMetadataField(entry);
    if (fwrite(tail.data(), 1, tail.size(), out.get()) != tail.size()) {
      code = OnnxFileCode::kCannotWrite;
    }
  }
  if (!CloseWrittenFile(std::move(out)) && code == OnnxFileCode::kOk) {
    code = OnnxFileCode::kCannotWrite;
  }
  if (code != OnnxFileCode::kOk) DeleteFileW(target.c_str());
  return code;
}

}  // namespace parlix
