// The top-level metadata entries of an ONNX model, read and written without
// an ONNX library. A model is a protobuf message: its top-level fields are
// walked one by one from the file, the graph (hundreds of megabytes at most)
// is skipped by its length and never held in memory, and only the metadata
// entries (field 14, each with a key in field 1 and a value in field 2) are
// parsed. Repeated fields add up wherever they stand, so entries appended at
// the end of the file are read like any others.
// Any thread; no state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace parlix {

struct MetadataEntry {
  std::string key;
  std::string value;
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
// the file is not a well-formed protobuf message to its last byte, or has no
// graph field.
OnnxFileCode ReadOnnxMetadata(const std::wstring& path, ModelMetadata& metadata);

// Every value the file gives `key`, in file order (empty list when none).
std::vector<std::string> MetadataValues(const ModelMetadata& metadata, const std::string& key);

// Called after each chunk of a copy with the bytes written so far; false
// stops the copy (kCancelled).
using CopyProgress = std::function<bool(uint64_t bytesWritten)>;

// Copies the model at `source` to `target` (created or truncated), leaving
// out the metadata entries whose keys `entries` names and appending
// `entries` at the end, so that each of their keys has exactly one value.
// Everything else is copied byte for byte, in chunks. On any failure the
// target is deleted.
OnnxFileCode CopyOnnxWithMetadata(const std::wstring& source, const std::wstring& target,
                                  const ModelMetadata& entries, const CopyProgress& progress);

// One metadata entry as the bytes of a top-level field 14.
std::string EncodeMetadataField(const MetadataEntry& entry);

}  // namespace parlix
