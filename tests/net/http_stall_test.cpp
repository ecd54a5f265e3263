// Cancelling a download whose server has stopped sending. The flag is read
// between chunks, so the transfer ends when the blocked read returns: when
// data comes again, or at the latest at the 60-second receive time-out.
// Either way the result is "cancelled" and no file remains. (A program of its
// own: the time-out case waits a minute, and CTest runs it beside others.)
//
// The transfer runs on a thread of its own; assertions come after it ended
// (see the note in SpeechHarness.h).
#include "download/HttpClient.h"

#include "DownloadTestSupport.h"
#include "SpeechHarness.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

using namespace parlix;
using namespace testing_support;

namespace {

const auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new LocalServerEnvironment);

struct Transfer {
  std::atomic<int32_t> cancel{0};
  HANDLE firstChunk = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ResultCode result = ResultCode::Ok;
  std::string error;
  std::atomic<uint64_t> done{0};
  uint64_t doneAtCancel = 0;
  ~Transfer() { CloseHandle(firstChunk); }
};

void OnProgress(void* userData, uint64_t done, uint64_t) {
  auto* transfer = static_cast<Transfer*>(userData);
  transfer->done.store(done);
  SetEvent(transfer->firstChunk);
}

// The server sends 64 KiB and stops; once the read after it blocks, the flag
// is raised. `release` lets the server go on sending.
void CancelWhileStalled(const char* path, bool release, Transfer& transfer,
                        const std::wstring& target) {
  Json::Value routes;
  routes[path]["generate"] = 1000000;
  routes[path]["mode"] = "stall";
  routes[path]["cut"] = 65536;
  routes[path]["stall_seconds"] = 100;
  routes[path]["release"] = std::string(path + 1) + ".go";
  ASSERT_TRUE(LocalServers::SetRoutes(routes));
  ASSERT_TRUE(SilenceDebuggerOutput());
  std::thread worker([&] {
    transfer.result = DownloadToFile(std::string("https://github.com") + path, target, OnProgress,
                                     &transfer, &transfer.cancel, transfer.error);
  });
  const bool started = WaitForSingleObject(transfer.firstChunk, 60000) == WAIT_OBJECT_0;
  Sleep(1000);  // the next read is waiting for data now
  transfer.doneAtCancel = transfer.done.load();
  transfer.cancel.exchange(1);
  if (release) {
    Sleep(500);
    LocalServers::Release(std::string(path + 1) + ".go");
  }
  worker.join();
  EXPECT_TRUE(started);
}

TEST(HttpStall, CancelTakesEffectWhenDataComesAgain) {
  ScratchDir scratch(L"parlix-stall");
  const std::wstring target = scratch / L"voice.tar.bz2.part";
  Transfer transfer;
  CancelWhileStalled("/resumes", true, transfer, target);
  EXPECT_EQ(transfer.result, ResultCode::Cancelled);
  EXPECT_EQ(transfer.error, "cancelled");
  EXPECT_EQ(transfer.doneAtCancel, 65536u);  // everything sent was read: the read waited
  EXPECT_EQ(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The read gives up at the receive time-out; a transfer the user cancelled
// meanwhile is reported as cancelled, not as a failure.
TEST(HttpStall, CancelledTransferEndsAtTheReceiveTimeout) {
  ScratchDir scratch(L"parlix-stall");
  const std::wstring target = scratch / L"voice.tar.bz2.part";
  Transfer transfer;
  CancelWhileStalled("/stalls", false, transfer, target);
  LocalServers::Release("stalls.go");
  EXPECT_EQ(transfer.doneAtCancel, 65536u);
  EXPECT_EQ(transfer.result, ResultCode::Cancelled);
  EXPECT_EQ(transfer.error, "cancelled");
  EXPECT_EQ(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
