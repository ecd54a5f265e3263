// The top-level metadata entries of an ONNX model, read and written without
// an ONNX library. A model is a protobuf message, and it is read here exactly
// as protobuf reads it, so that what is found is what the runtime finds: the
// fields are walked front to back through one buffer (never a seek per
// field), unknown fields of every wire type are skipped (groups too), a known
// field with another wire type than its own counts as an unknown one, and the
// last of several values of a field is the one that counts. Only the metadata
// entries (field 14, each with a key in field 1 and a value in field 2) are
// parsed; the graph (hundreds of megabytes at most) is skipped by its length
// and never held in memory. Repeated fields add up wherever they stand, so
// entries appended at the end of the file are read like any others.
// Any thread; no state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace parlix {

// Keys and values longer than this are held only in part (their first bytes).
constexpr size_t kMaxHeldMetadataBytes = 1u << 16;

struct MetadataEntry {
  std::string key;
  std::string value;
  bool keyWhole = true;    // false: `key` holds only the first kMaxHeldMetadataBytes
  bool valueWhole = true;  // false: `value` holds only the first kMaxHeldMetadataBytes
};
using ModelMetadata = std::vector<MetadataEntry>;  // in file order; keys may repeat

enum class OnnxFileCode : int32_t {
  kOk = 0,
  kCannotOpen = 1,   // the file cannot be opened or read
  kNotOnnx = 2,      // not a protobuf message with a graph
  kCannotWrite = 3,  // the copy's target cannot be created or written
  kCancelled = 4,    // the copy's progress callback asked to stop
};

// Reads every top-level metadata entry of the model at `path`. kNotOnnx when
// protobuf could not read the file to its last byte, or it has no graph.
// With `wanted`, only the entries whose (whole) key it names are kept, and of
// each key only the last one, the one the runtime keeps: what is held stays
// small whatever the file holds.
OnnxFileCode ReadOnnxMetadata(const std::wstring& path, ModelMetadata& metadata,
                              const std::vector<std::string>* wanted = nullptr);

// Every value the file gives `key`, in file order (empty list when none).
std::vector<std::string> MetadataValues(const ModelMetadata& metadata, const std::string& key);

// The last entry of `key` (the one the runtime keeps), or null.
const MetadataEntry* LastMetadataEntry(const ModelMetadata& metadata, const std::string& key);

// Called after each chunk of a copy with the bytes written so far; false
// stops the copy (kCancelled).
using CopyProgress = std::function<bool(uint64_t bytesWritten)>;

// Copies the model at `source` to `target` (created or truncated) without
// any of its metadata entries and with `entries` appended at the end, as the
// speech library's own converter does: whatever key a reader of the copy
// looks for has a value only when `entries` gives it one. Everything else is
// copied byte for byte in one pass. On any failure the target is deleted.
OnnxFileCode CopyOnnxWithMetadata(const std::wstring& source, const std::wstring& target,
                                  const ModelMetadata& entries, const CopyProgress& progress);

// One metadata entry as the bytes of a top-level field 14.
std::string EncodeMetadataField(const MetadataEntry& entry);

}  // namespace parlix
