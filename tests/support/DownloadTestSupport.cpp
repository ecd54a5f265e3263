/*
 * Ties a test program to its local servers through environment variables and files in a state
 * directory. Routes are written as JSON, requests are read back from a log with one JSON document
 * per line, and a small file lets a waiting route go on. The route builders return JSON that has
 * no effect until SetRoutes writes it. LocalServerEnvironment keeps the test certificate in the
 * user's root store from SetUp to TearDown.
 */
#include "DownloadTestSupport.h"

#include "TestSupport.h"

#include <wincrypt.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace testing_support {
namespace {

// Unset, empty and overlong variables all come back as an empty string. Up to 1023 characters fit
// beside the terminator; for 1024 characters the call returns the size it needs, 1025, which the
// second test turns away.
std::wstring Environment(const wchar_t* name) {
  wchar_t value[1024] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  if (length == 0 || length >= 1024) return std::wstring();
  return std::wstring(value, length);
}

// Keeps the low byte of each character, which is enough for ASCII such as a numeric address.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += static_cast<char>(c);
  return out;
}

void CollectTree(const std::wstring& root, const std::wstring& relative,
                 std::vector<std::wstring>& entries) {
  const std::wstring directory = relative.empty() ? root : root + L"\\" + relative;
  for (const WIN32_FIND_DATAW& entry : ListDirectory(directory)) {
    const std::wstring path = relative.empty() ? entry.cFileName : relative + L"\\" + entry.cFileName;
    if (IsDirectory(entry)) {
      entries.push_back(path + L"\\");
      CollectTree(root, path, entries);
    } else {
      entries.push_back(path);
    }
  }
}

HCERTSTORE OpenUserRootStore() {
  return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
}

}  // namespace

std::wstring TestArchivesDir() { return PARLIX_TEST_ARCHIVES_DIR; }

std::vector<std::wstring> ListTree(const std::wstring& root) {
  std::vector<std::wstring> entries;
  CollectTree(root, L"", entries);
  // A directory search promises no useful order; sorted, two snapshots can be compared directly.
  std::sort(entries.begin(), entries.end());
  return entries;
}

bool LocalServers::Available() { return !StateDir().empty(); }

std::wstring LocalServers::StateDir() { return Environment(L"PARLIX_TEST_SERVER_STATE"); }

std::string LocalServers::Address() { return Narrow(Environment(L"PARLIX_TEST_SERVER_IP")); }

bool LocalServers::SetRoutes(const Json::Value& routes) {
  Json::StreamWriterBuilder writer;
  // Written aside and renamed, so a server never reads half a file.
  const std::wstring temporary = StateDir() + L"\\routes.json.new";
  if (!WriteTextFile(temporary, Json::writeString(writer, routes))) return false;
  // Without the replace flag the move fails as soon as a routes.json exists, that is, on the
  // second call.
  return MoveFileExW(temporary.c_str(), (StateDir() + L"\\routes.json").c_str(),
                     MOVEFILE_REPLACE_EXISTING) != 0;
}

std::vector<Json::Value> LocalServers::Requests() {
  std::vector<Json::Value> requests;
  std::string text;
  if (!ReadFileBytes(StateDir() + L"\\requests.jsonl", text)) return requests;
  std::istringstream lines(text);
  std::string line;
  Json::CharReaderBuilder reader;
  while (std::getline(lines, line)) {
    Json::Value value;
    std::string errors;
    std::istringstream stream(line);
    // A line that does not parse, such as one still being written, is dropped and the rest are
    // kept.
    if (Json::parseFromStream(reader, stream, &value, &errors)) requests.push_back(value);
  }
  return requests;
}

void LocalServers::ClearRequests() { DeleteFileW((StateDir() + L"\\requests.jsonl").c_str()); }

bool LocalServers::Release(const std::string& name) {
  return WriteTextFile(StateDir() + L"\\" + std::wstring(name.begin(), name.end()), "go");
}

Json::Value TextRoute(const std::string& text, int status, const char* mode) {
  Json::Value route;
  route["text"] = text;
  route["status"] = status;
  route["mode"] = mode;
  return route;
}

Json::Value GeneratedRoute(uint64_t size, const char* mode) {
  Json::Value route;
  route["generate"] = Json::UInt64(size);
  route["mode"] = mode;
  return route;
}

Json::Value FileRoute(const std::string& name, const std::string& content, const char* mode) {
  // The body is written before the route is returned, so the file comes first and SetRoutes
  // publishes its name afterwards.
  WriteTextFile(LocalServers::StateDir() + L"\\" + std::wstring(name.begin(), name.end()),
                content);
  Json::Value route;
  route["file"] = name;
  route["mode"] = mode;
  return route;
}

// Every early return leaves trusted_ false, and the destructor then leaves the store alone.
TrustedTestAuthority::TrustedTestAuthority() {
  std::string der;
  if (!ReadFileBytes(Environment(L"PARLIX_TEST_CA"), der) || der.empty()) return;
  // Kept for the destructor, which finds the certificate again by these bytes.
  certificate_.assign(der.begin(), der.end());
  HCERTSTORE store = OpenUserRootStore();
  if (store == nullptr) return;
  // Replacing lets the call succeed when an interrupted run left the same certificate behind.
  trusted_ = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, certificate_.data(),
                                              static_cast<DWORD>(certificate_.size()),
                                              CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != FALSE;
  CertCloseStore(store, 0);  // written to the prefix's registry
}

TrustedTestAuthority::~TrustedTestAuthority() {
  if (!trusted_) return;
  HCERTSTORE store = OpenUserRootStore();
  if (store == nullptr) return;
  // Only a context that came from the store can be deleted from it, so this one serves just as the
  // search pattern.
  PCCERT_CONTEXT wanted = CertCreateCertificateContext(
      X509_ASN_ENCODING, certificate_.data(), static_cast<DWORD>(certificate_.size()));
  if (wanted != nullptr) {
    PCCERT_CONTEXT found =
        CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr);
    if (found != nullptr) CertDeleteCertificateFromStore(found);  // frees `found`
    CertFreeCertificateContext(wanted);
  }
  CertCloseStore(store, 0);
}

void LocalServerEnvironment::SetUp() {
  ASSERT_TRUE(LocalServers::Available()) << "run through tests/net/run_with_servers.py";
  authority_ = std::make_unique<TrustedTestAuthority>();
  // The constructor cannot return a result, so its outcome is checked here.
  ASSERT_TRUE(authority_->trusted());
}

void LocalServerEnvironment::TearDown() { authority_.reset(); }

}  // namespace testing_support
