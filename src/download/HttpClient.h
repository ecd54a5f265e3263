// One HTTP(S) GET over WinHTTP, synchronous, on the calling thread: the body
// goes to a sink chunk by chunk (into memory for the release listing, into a
// file for voice archives). Every failure becomes one short English error
// text for the download dialog. No state survives a call: each opens and
// closes its own session.
//
// Thread: the download worker only (the calls block for the whole transfer).
// The cancel flag is raised by the UI thread and read here between chunks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace parlix {

// Shared by the HTTP client, the archive installer and the download dialog.
enum class ResultCode : int32_t {
  Ok = 0,
  Error = 1,      // the error text says why
  Cancelled = 2,  // the error text is "cancelled"
};

// Owned by the download dialog; null means "not cancellable". Non-zero
// means "stop". Raised with an atomic exchange, read with plain loads.
using CancelFlag = const std::atomic<int32_t>*;

inline bool IsCancelRequested(CancelFlag cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed) != 0;
}

// Called after each stored chunk with the bytes done so far and the bytes
// expected (0 when the total is not known in advance).
typedef void (*ProgressCallback)(void* userData, uint64_t bytesDone, uint64_t bytesExpected);

// Receives each chunk of the body; false stops the transfer.
typedef bool (*DataSink)(void* context, const uint8_t* bytes, size_t count);

constexpr size_t ReadBufferSize = 65536;
// The memory front end refuses to grow beyond this (the test comes before
// each append, so a body may end one chunk longer).
constexpr size_t MaxStringDownload = 33554432;

extern const wchar_t kUserAgent[];
extern const char kCancelledText[];

// GETs a UTF-8 http or https URL. `contentLength` is set to 0 on entry and to
// the reply's Content-Length when it has one. On failure `error` (UTF-8) is
// replaced by the reason; success leaves it untouched.
ResultCode HttpGet(const std::string& url, DataSink sink, void* sinkContext,
                   uint64_t& contentLength, CancelFlag cancel, std::string& error);

// A DataSink whose context is a std::string collecting the body (at most
// about MaxStringDownload bytes).
bool StringSink(void* context, const uint8_t* bytes, size_t count);

// GETs `url` into the file `path` (created or truncated), reporting progress
// after each chunk written. A failed or cancelled download leaves no file.
ResultCode DownloadToFile(const std::string& url, const std::wstring& path,
                          ProgressCallback progress, void* userData, CancelFlag cancel,
                          std::string& error);

// The hint appended to a failed send or receive of the response, by its
// error number: a TLS hint, a connection hint, or nothing.
const char* ConnectionHint(unsigned long errorNumber);

}  // namespace parlix
