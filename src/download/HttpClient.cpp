#include "download/HttpClient.h"

#include "util/Owners.h"
#include "util/text/TextUtil.h"

#include <windows.h>
#include <winhttp.h>

#include <cstdio>
#include <new>
#include <utility>
#include <vector>

namespace parlix {

const wchar_t kUserAgent[] = L"Vrel-Parlix-plugin/1.0";
const char kCancelledText[] = "cancelled";

namespace {

constexpr DWORD kHostNameChars = 256;
// A host or path that does not fit its buffer makes WinHttpCrackUrl fail, which HttpGet reports as
// an invalid URL.
constexpr DWORD kUrlPathChars = 2048;
constexpr size_t kLengthTextChars = 32;  // 64 bytes
constexpr size_t kNumberTextBytes = 160;
constexpr size_t kStatusTextBytes = 64;

// TLS 1.2 and 1.3; platforms that do not know 1.3 refuse the pair.
constexpr DWORD kSecureProtocolsTls12And13 = 0x2800;
constexpr DWORD kSecureProtocolsTls12 = 0x800;
constexpr int kResolveTimeoutMs = 30000;
constexpr int kConnectTimeoutMs = 30000;
constexpr int kSendTimeoutMs = 30000;
// Also bounds how long a silent server can hold up a read before the cancel flag is looked at
// again.
constexpr int kReceiveTimeoutMs = 60000;

constexpr DWORD kStatusOk = 200;
constexpr DWORD kStatusForbidden = 403;
constexpr DWORD kErrorSecureFailure = 12175;
constexpr DWORD kErrorNameNotResolved = 12007;
constexpr DWORD kErrorCannotConnect = 12029;

constexpr char kRateLimitHint[] = " (GitHub API rate limit? try again later)";
constexpr char kStoreFailedText[] = "failed to store received data";

struct CrackedUrl {
  wchar_t host[kHostNameChars] = {};
  wchar_t path[kUrlPathChars] = {};
  INTERNET_PORT port = 0;
  bool secure = false;
};

struct FileSinkState {
  FILE* file = nullptr;
  uint64_t written = 0;
  // A pointer, because the length is known only once the headers have arrived, after this
  // structure has been filled.
  const uint64_t* contentLength = nullptr;
  ProgressCallback progress = nullptr;
  void* userData = nullptr;
};

// "<label> failed (error <n>)" with the error number the failing call left.
ResultCode Fail(std::string& error, const char* label, DWORD errorNumber) {
  char text[kNumberTextBytes];
  FormatText(text, sizeof(text), "%s failed (error %lu)", label, errorNumber);
  error = text;
  return ResultCode::Error;
}

ResultCode Cancel(std::string& error) {
  error = kCancelledText;
  return ResultCode::Cancelled;
}

// A transfer that fails once the user has asked to stop (a stalled server
// reaching its time-out, typically) was cancelled, not broken: the dialog
// must not report it as a failed download.
ResultCode FailTransfer(std::string& error, const char* label, DWORD errorNumber,
                        CancelFlag cancel) {
  if (IsCancelRequested(cancel)) return Cancel(error);
  return Fail(error, label, errorNumber);
}

bool CrackUrl(const std::wstring& url, CrackedUrl& cracked) {
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = cracked.host;
  // Passing a buffer together with its size makes WinHttpCrackUrl copy that part out; parts left
  // at zero are not returned.
  parts.dwHostNameLength = kHostNameChars;
  parts.lpszUrlPath = cracked.path;
  parts.dwUrlPathLength = kUrlPathChars;
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return false;
  cracked.port = parts.nPort;
  cracked.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  return true;
}

// Null only if both attempts fail; the last error is then that of the second one.
HINTERNET OpenSession() {
  HINTERNET session = WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (session != nullptr) return session;
  // Systems before Windows 8.1 do not know the automatic proxy type.
  return WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                     WINHTTP_NO_PROXY_BYPASS, 0);
}

// Runs before the connection is opened, because requests take these settings over from the
// session. If the second choice is refused too, the system's default protocols stay in force.
void ConfigureSession(HINTERNET session) {
  DWORD protocols = kSecureProtocolsTls12And13;
  if (!WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                        sizeof(protocols))) {
    protocols = kSecureProtocolsTls12;
    WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols));
  }
  WinHttpSetTimeouts(session, kResolveTimeoutMs, kConnectTimeoutMs, kSendTimeoutMs,
                     kReceiveTimeoutMs);
}

ResultCode SendRequest(HINTERNET request, CancelFlag cancel, std::string& error) {
  if (WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                         0, 0) &&
      WinHttpReceiveResponse(request, nullptr)) {
    return ResultCode::Ok;
  }
  // Read at once, since later calls may replace the thread's last error.
  const DWORD errorNumber = GetLastError();
  const ResultCode result = FailTransfer(error, "HTTP request", errorNumber, cancel);
  // The hint is for real failures only, so a cancelled request keeps the plain "cancelled" text.
  if (result == ResultCode::Error) error += ConnectionHint(errorNumber);
  return result;
}

// A failed query reads as status 0.
ResultCode CheckStatus(HINTERNET request, std::string& error) {
  DWORD status = 0;
  DWORD size = sizeof(status);
  // The number flag makes WinHTTP write the status as a DWORD instead of text.
  WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  // Only 200 counts as success; other 2xx codes are errors as well. A 404 gives "HTTP status 404",
  // and a 403 gets the rate limit hint in addition.
  if (status == kStatusOk) return ResultCode::Ok;
  char text[kStatusTextBytes];
  FormatText(text, sizeof(text), "HTTP status %lu", status);
  error = text;
  if (status == kStatusForbidden) error += kRateLimitHint;
  return ResultCode::Error;
}

// Leading decimal digits; a number beyond 64 bits saturates, so it can never
// match a real byte count.
uint64_t ParseLength(const wchar_t* text) {
  uint64_t value = 0;
  // Stops at the first character that is not a digit: "1234abc" gives 1234, and empty text gives
  // 0.
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    const uint64_t digit = static_cast<uint64_t>(*text - L'0');
    // Tests before multiplying, because the product itself could wrap. With value
    // 1844674407370955161, a digit 5 still fits and gives exactly UINT64_MAX, while a digit 6
    // saturates.
    if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
    value = value * 10 + digit;
  }
  return value;
}

void ReadContentLength(HINTERNET request, uint64_t& contentLength) {
  wchar_t text[kLengthTextChars] = {};
  // The size is in bytes, not characters. If the header is absent or too long for the buffer, the
  // query fails and the length stays 0, meaning unknown.
  DWORD size = sizeof(text);
  if (WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                          text, &size, WINHTTP_NO_HEADER_INDEX)) {
    text[kLengthTextChars - 1] = L'\0';
    contentLength = ParseLength(text);
  }
}

ResultCode ReceiveBody(HINTERNET request, DataSink sink, void* sinkContext, CancelFlag cancel,
                       std::string& error) {
  std::vector<uint8_t> buffer(ReadBufferSize);
  for (;;) {
    if (IsCancelRequested(cancel)) return Cancel(error);
    DWORD count = 0;
    const BOOL read =
        WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &count);
    // Saved before the cancel check so that the number belongs to the read.
    const DWORD errorNumber = GetLastError();
    // A read may block until the receive time-out; whatever it brings back
    // after the user cancelled (data, the end, a failure), the transfer was
    // cancelled.
    if (IsCancelRequested(cancel)) return Cancel(error);
    if (!read) return Fail(error, "receiving data", errorNumber);
    // A successful read of zero bytes marks the end of the body. Whether all announced bytes came
    // is not judged here; DownloadToFile compares the totals.
    if (count == 0) return ResultCode::Ok;
    if (!sink(sinkContext, buffer.data(), count)) {
      // A text that is already there is kept; the general one only fills an empty error.
      if (error.empty()) error = kStoreFailedText;
      return ResultCode::Error;
    }
  }
}

bool FileSink(void* context, const uint8_t* bytes, size_t count) {
  auto* state = static_cast<FileSinkState*>(context);
  // A short write, on a full disk for instance, stops the transfer, and `written` then leaves out
  // the failed block.
  if (fwrite(bytes, 1, count, state->file) != count) return false;
  state->written += count;
  if (state->progress != nullptr) {
    // The length is looked up at each call, and 0 tells the callback that the total is unknown.
    state->progress(state->userData, state->written, *state->contentLength);
  }
  return true;
}

}  // namespace

// The text is appended to an existing message and therefore starts with its own separator: error
// 12007 ends as "HTTP request failed (error 12007) - no connection to server".
const char* ConnectionHint(unsigned long errorNumber) {
  switch (errorNumber) {
    case kErrorSecureFailure:
      return " - TLS error (TLS 1.2 not available?)";
    case kErrorNameNotResolved:
    case kErrorCannotConnect:
      return " - no connection to server";
    default:
      return "";
  }
}

// The handles close in reverse order of opening (request, connection,
// session) on every way out.
ResultCode HttpGet(const std::string& url, DataSink sink, void* sinkContext,
                   uint64_t& contentLength, CancelFlag cancel, std::string& error) {
  // Reset before anything can fail, so the caller never sees a length from an earlier request.
  contentLength = 0;
  CrackedUrl cracked;
  if (!CrackUrl(Utf8ToWide(url), cracked)) {
    error = "invalid URL: " + url;
    return ResultCode::Error;
  }
  InternetPtr session(OpenSession());
  if (!session) return Fail(error, "WinHttpOpen", GetLastError());
  ConfigureSession(session.get());
  InternetPtr connection(WinHttpConnect(session.get(), cracked.host, cracked.port, 0));
  if (!connection) return Fail(error, "WinHttpConnect", GetLastError());
  InternetPtr request(WinHttpOpenRequest(connection.get(), L"GET", cracked.path, nullptr,
                                         WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                         cracked.secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return Fail(error, "WinHttpOpenRequest", GetLastError());

  ResultCode result = SendRequest(request.get(), cancel, error);
  if (result != ResultCode::Ok) return result;
  result = CheckStatus(request.get(), error);
  if (result != ResultCode::Ok) return result;
  // Has to come before the body, because FileSink passes this value on with its first block.
  ReadContentLength(request.get(), contentLength);
  return ReceiveBody(request.get(), sink, sinkContext, cancel, error);
}

bool StringSink(void* context, const uint8_t* bytes, size_t count) {
  auto* text = static_cast<std::string*>(context);
  // The size is tested before the block is added, so the text may pass MaxStringDownload by up to
  // one block before the next call refuses.
  if (text->size() > MaxStringDownload) return false;
  try {
    text->append(reinterpret_cast<const char*>(bytes), count);
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes an ordinary sink failure, which ReceiveBody turns into an
    // error result.
    return false;
  }
  return true;
}

ResultCode DownloadToFile(const std::string& url, const std::wstring& path,
                          ProgressCallback progress, void* userData, CancelFlag cancel,
                          std::string& error) {
  // An existing file at this path is emptied, even if the request fails afterwards.
  FilePtr file(_wfopen(path.c_str(), L"wb"));
  if (!file) {
    error = "cannot create file " + WideToUtf8(path);
    return ResultCode::Error;
  }
  uint64_t contentLength = 0;
  FileSinkState state;
  state.file = file.get();
  // The same variable goes to HttpGet below, which fills it before the first block reaches
  // FileSink.
  state.contentLength = &contentLength;
  state.progress = progress;
  state.userData = userData;
  ResultCode result;
  try {
    result = HttpGet(url, FileSink, &state, contentLength, cancel, error);
  } catch (...) {
    // Closed first, because Windows does not delete a file that this stream still holds open.
    file.reset();
    DeleteFileW(path.c_str());
    throw;
  }
  // Writes are buffered, so a full disk may show only on closing. The outcome counts only after a
  // successful transfer, so an earlier error text is not replaced.
  const bool closed = CloseWrittenFile(std::move(file));
  if (result == ResultCode::Ok && !closed) {
    error = "failed to write " + WideToUtf8(path);
    result = ResultCode::Error;
  }
  // A connection that drops early can look like a normal end: 600 bytes written of 1000 announced
  // is an error. With length 0 there is nothing to compare.
  if (result == ResultCode::Ok && contentLength != 0 && contentLength != state.written) {
    error = "incomplete download";
    result = ResultCode::Error;
  }
  // Applies to a cancel as well, so a file left at this path is a complete one as far as could be
  // checked.
  if (result != ResultCode::Ok) DeleteFileW(path.c_str());
  return result;
}

}  // namespace parlix
