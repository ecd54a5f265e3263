// Helpers for the download tests: the archives made by
// scripts/make_test_archives.py, directory tree snapshots, and the local
// servers that tests/net/run_with_servers.py starts for a test program (their
// routes, their request log and the test certificate authority the program
// trusts for its lifetime). Test thread only.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// Where the archive fixture wrote its archives.
std::wstring TestArchivesDir();

// Every entry below `root`, relative to it; directories end with a
// backslash. Sorted.
std::vector<std::wstring> ListTree(const std::wstring& root);

// The servers of tests/net/run_with_servers.py, reached through the
// environment it sets.
class LocalServers {
 public:
  // False when the program runs without the servers.
  static bool Available();
  static std::wstring StateDir();
  // The loopback address the GitHub names point to.
  static std::string Address();
  // Replaces routes.json (see tests/net/local_servers.py).
  static bool SetRoutes(const Json::Value& routes);
  // The requests received since the last ClearRequests, in order.
  static std::vector<Json::Value> Requests();
  static void ClearRequests();
  // Creates the file a "stall" route waits for.
  static bool Release(const std::string& name);
};

// Routes for LocalServers::SetRoutes (see tests/net/local_servers.py for the
// modes).
Json::Value TextRoute(const std::string& text, int status = 200, const char* mode = "length");
// `size` bytes where byte i is i mod 256.
Json::Value GeneratedRoute(uint64_t size, const char* mode = "length");
// A binary body: written as a file into the servers' state directory.
Json::Value FileRoute(const std::string& name, const std::string& content,
                      const char* mode = "length");

// Adds the run's test certificate authority to the current user's root
// store of the Wine prefix while it lives (the servers' certificates are
// signed by it), and removes it again.
class TrustedTestAuthority {
 public:
  TrustedTestAuthority();
  ~TrustedTestAuthority();
  TrustedTestAuthority(const TrustedTestAuthority&) = delete;
  TrustedTestAuthority& operator=(const TrustedTestAuthority&) = delete;
  bool trusted() const { return trusted_; }

 private:
  std::vector<BYTE> certificate_;
  bool trusted_ = false;
};

// For the programs run by tests/net/run_with_servers.py: fails the program
// early without the servers, and trusts their authority while it runs.
class LocalServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  std::unique_ptr<TrustedTestAuthority> authority_;
};

}  // namespace testing_support
