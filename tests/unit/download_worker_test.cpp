// The download worker without the dialog: its progress texts and their
// throttling, the jobs that need no server (installing a local archive,
// downloads that cannot connect, a job cancelled before it starts) and the
// drain of its messages. Posted payloads are collected by a message-only
// window; the worker's thread is joined before anything is asserted (see
// SpeechHarness.h).
#include "download/ArchiveInstaller.h"
#include "download/DownloadWorker.h"

#include "ArchiveBuilder.h"
#include "DownloadTestSupport.h"
#include "SpeechHarness.h"
#include "TestSupport.h"
#include "util/PathUtil.h"
#include "util/PostedPayload.h"
#include "util/text/TextUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

using namespace parlix;
using namespace testing_support;

namespace {

// Checks the download worker through the window messages it posts. A Receiver owns a message-only
// window whose procedure takes over the posted payloads and keeps them as Message records, which
// the tests compare with what they expect. The progress tests call the progress functions on the
// test's own thread and pump the queue afterwards. The WorkerTest cases fill in a DownloadJob and
// pass it to Run, which starts the thread, pumps until the finish message, joins the thread and
// pumps once more. Windows queues posted messages for the thread that created the window, so a
// Receiver must be created, pumped and destroyed on one thread.
constexpr wchar_t kReceiverClass[] = L"ParlixDownloadReceiver";

// Adopts every payload the worker posts, in order.
class Receiver {
 public:
  // Which fields are filled depends on id: for the other kinds text stays empty and outcome stays
  // null, so a test has to check the id before it dereferences outcome.
  struct Message {
    UINT id;
    int wParam;
    std::wstring text;                        // WM_DOWNLOAD_PROGRESS
    std::unique_ptr<InstallOutcome> outcome;  // WM_DOWNLOAD_VOICE_DONE
  };

  Receiver() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &Receiver::Proc;
    windowClass.lpszClassName = kReceiverClass;
    // Later receivers in the same process register the same name again. That call fails because
    // the class exists, and the result is ignored: CreateWindowExW finds the class from the first
    // registration.
    RegisterClassW(&windowClass);
    window_ = CreateWindowExW(0, kReceiverClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              nullptr, nullptr);
    // Messages sent during CreateWindowExW reach Proc before this pointer is stored. Proc reads
    // null then and leaves them to the default handling.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Receiver() { DestroyWindow(window_); }
  HWND window() const { return window_; }

  // Handles what is queued until WM_DOWNLOAD_FINISHED (or a guard of two minutes).
  void UntilFinished() {
    const DWORD start = GetTickCount();
    MSG msg;
    // The unsigned difference stays right even when the tick count wraps to 0. finished_ is never
    // set back, so one receiver can wait for one job; a second call would return at once.
    while (!finished_ && GetTickCount() - start < 120000) {
      if (PeekMessageW(&msg, window_, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
      } else {
        // Nothing is queued yet; the short sleep keeps the wait from spinning on a processor core.
        Sleep(5);
      }
    }
  }
  // Handles what is queued now and does not wait, so a message has to be posted before this call
  // to be seen.
  void Drain() {
    MSG msg;
    while (PeekMessageW(&msg, window_, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  std::vector<Message>& messages() { return messages_; }
  std::vector<UINT> Ids() const {
    std::vector<UINT> ids;
    for (const Message& m : messages_) ids.push_back(m.id);
    return ids;
  }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Receiver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The range check relies on the worker's message ids lying between these two. Anything else,
    // such as the messages of window creation and destruction, is not recorded.
    if (self == nullptr || message < WM_DOWNLOAD_LIST || message > WM_DOWNLOAD_FINISHED) {
      return DefWindowProcW(window, message, wParam, lParam);
    }
    Message m{message, static_cast<int>(wParam), L"", nullptr};
    // Adopting transfers ownership to this thread. The text is copied and the posted string freed
    // at the end of the statement, the outcome moves into the record, and a list reply is freed at
    // once because the tests here do not look at it.
    if (message == WM_DOWNLOAD_PROGRESS) m.text = *AdoptPosted<std::wstring>(lParam);
    if (message == WM_DOWNLOAD_VOICE_DONE) m.outcome = AdoptPosted<InstallOutcome>(lParam);
    if (message == WM_DOWNLOAD_LIST) AdoptPosted<CatalogueReply>(lParam);
    if (message == WM_DOWNLOAD_FINISHED) self->finished_ = true;
    self->messages_.push_back(std::move(m));
    return 0;
  }

  HWND window_ = nullptr;
  bool finished_ = false;
  std::vector<Message> messages_;
};

// ---- Progress ----------------------------------------------------------------

TEST(DownloadProgress, OnePostPerPercentStepOrHalfSecond) {
  Receiver receiver;
  ProgressContext context;
  context.window = receiver.window();
  context.prefix = L"(1/2) Downloading vits-a.tar.bz2...";
  const uint64_t total = 3u << 20;  // 3 MB
  // The same percent again and again within half a second: one post.
  for (uint64_t done = 1; done <= 10; ++done) DownloadProgress(&context, done * 1000, total);
  // Every new percent: a post each.
  DownloadProgress(&context, 160000, total);  // 5 %
  DownloadProgress(&context, total / 2, total);
  DownloadProgress(&context, total, total);
  // Nothing expected: -1 and one size.
  DownloadProgress(&context, 1572864, 0);
  DownloadProgress(&context, 1572865, 0);
  // Posting only queues the messages, so none is recorded until this pump runs.
  receiver.Drain();
  std::vector<std::wstring> texts;
  std::vector<int> percents;
  for (const auto& m : receiver.messages()) {
    texts.push_back(m.text);
    percents.push_back(m.wParam);
  }
  // 1000 to 10000 bytes of 3145728 are all 0 percent, hence one entry. 160000 bytes are 5.09
  // percent, cut to 5, and 0.15 MB, shown as 0.2. Without a total the percent is -1 both times, so
  // the second of those calls, one byte later, adds nothing.
  EXPECT_EQ(percents, (std::vector<int>{0, 5, 50, 100, -1}));
  EXPECT_EQ(texts, (std::vector<std::wstring>{
                       L"(1/2) Downloading vits-a.tar.bz2... 0.0 / 3.0 MB",
                       L"(1/2) Downloading vits-a.tar.bz2... 0.2 / 3.0 MB",
                       L"(1/2) Downloading vits-a.tar.bz2... 1.5 / 3.0 MB",
                       L"(1/2) Downloading vits-a.tar.bz2... 3.0 / 3.0 MB",
                       L"(1/2) Downloading vits-a.tar.bz2... 1.5 MB",
                   }));
}

TEST(DownloadProgress, SamePercentAgainAfterHalfASecond) {
  Receiver receiver;
  ProgressContext context;
  context.window = receiver.window();
  // 1 and 2 of 1000 are both 0 percent, so the second post can come from the elapsed time alone.
  DownloadProgress(&context, 1, 1000);
  Sleep(600);
  DownloadProgress(&context, 2, 1000);
  receiver.Drain();
  EXPECT_EQ(receiver.messages().size(), 2u);
}

TEST(ExtractProgress, OnePostPer300Milliseconds) {
  Receiver receiver;
  ProgressContext context;
  context.window = receiver.window();
  context.prefix = L"Extracting vits-a.tar.bz2...";
  ExtractProgress(&context, 65536, 0);
  ExtractProgress(&context, 131072, 0);  // too soon
  Sleep(400);
  ExtractProgress(&context, 2621440, 0);
  receiver.Drain();
  // The skipped call would also have read 0.1 MB, so the count is what shows that it was dropped.
  // 65536 bytes are 0.0625 MB, shown as 0.1, and 2621440 bytes are exactly 2.5 MB.
  ASSERT_EQ(receiver.messages().size(), 2u);
  EXPECT_EQ(receiver.messages()[0].text, L"Extracting vits-a.tar.bz2... 0.1 MB");
  EXPECT_EQ(receiver.messages()[0].wParam, -1);
  EXPECT_EQ(receiver.messages()[1].text, L"Extracting vits-a.tar.bz2... 2.5 MB");
}

// ---- Jobs --------------------------------------------------------------------

class WorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SilenceDebuggerOutput());
    // The directory exists before the job starts, so a test that expects an empty tree afterwards
    // lists a real folder.
    ASSERT_TRUE(MakeDirectories(data_));
  }
  // Runs the job on a thread of its own, as the dialog does, and collects
  // what it posts until it has ended.
  void Run(std::unique_ptr<DownloadJob> job) {
    // Run sets these three fields itself; a test fills in only the kind of job and its sources.
    // The worker reads cancel_ through a pointer into the fixture, which is one reason the thread
    // must be joined before the fixture goes away.
    job->window = receiver_.window();
    job->dataDirectory = data_;
    job->cancel = &cancel_;
    // release() gives the job to the thread as a plain pointer, and the test must not touch it
    // afterwards.
    HANDLE thread = CreateThread(nullptr, 0, DownloadWorker, job.release(), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Pumping comes before the join so that messages are handled while the job runs. The last
    // Drain picks up whatever was still queued when the thread ended.
    receiver_.UntilFinished();
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    receiver_.Drain();
  }

  ScratchDir scratch_{L"parlix-worker"};
  // Built from scratch_, so it has to be declared after it: members are initialised in the order
  // of declaration.
  const std::wstring data_ = scratch_ / L"Parlix";
  std::atomic<int32_t> cancel_{0};
  Receiver receiver_;
};

TEST_F(WorkerTest, InstallsALocalArchiveAndKeepsIt) {
  const std::wstring archive = scratch_ / L"kokoro-local.tar.bz2";
  ASSERT_TRUE(WriteTextFile(
      archive, Bzip2(TarBuilder().File("kokoro-local/model.onnx", "m").ZeroBlocks(2).bytes())));
  auto job = std::make_unique<DownloadJob>();
  job->kind = JobKind::InstallFile;
  job->archivePath = archive;
  Run(std::move(job));
  // Progress messages may come first and their number depends on timing, so the checks count from
  // the end of the list.
  const std::vector<UINT> ids = receiver_.Ids();
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids[ids.size() - 2], WM_DOWNLOAD_VOICE_DONE);
  EXPECT_EQ(ids.back(), WM_DOWNLOAD_FINISHED);
  // A reference into the receiver's list; it stays valid because nothing is pumped after Run.
  const InstallOutcome& outcome = *receiver_.messages()[ids.size() - 2].outcome;
  EXPECT_EQ(outcome.archiveName, L"kokoro-local.tar.bz2");
  EXPECT_EQ(outcome.result, ResultCode::Ok);
  EXPECT_EQ(outcome.installedPath, data_ + L"\\kokoro-local");
  EXPECT_EQ(outcome.error, "");
  EXPECT_TRUE(FileExists(archive));
  EXPECT_TRUE(FileExists(data_ + L"\\kokoro-local\\model.onnx"));
}

TEST_F(WorkerTest, EachVoiceReportsItsFailureAndLeavesNoPartFile) {
  auto job = std::make_unique<DownloadJob>();
  job->kind = JobKind::DownloadVoices;
  // Nothing listens on port 1 of the loopback address.
  job->voices = {{"vits-a.tar.bz2", "http://127.0.0.1:1/vits-a.tar.bz2", 10},
                 {"vits-b.tar.bz2", "http://127.0.0.1:1/vits-b.tar.bz2", 20}};
  Run(std::move(job));
  // The exact list shows that a failed first voice does not stop the second, and that a connection
  // that never opens posts no progress.
  EXPECT_EQ(receiver_.Ids(), (std::vector<UINT>{WM_DOWNLOAD_VOICE_DONE, WM_DOWNLOAD_VOICE_DONE,
                                                WM_DOWNLOAD_FINISHED}));
  const wchar_t* names[] = {L"vits-a.tar.bz2", L"vits-b.tar.bz2"};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const InstallOutcome& outcome = *receiver_.messages()[i].outcome;
    EXPECT_EQ(outcome.archiveName, names[i]);
    EXPECT_EQ(outcome.result, ResultCode::Error);
    EXPECT_EQ(outcome.error, "HTTP request failed (error 12029) - no connection to server");
    EXPECT_EQ(outcome.installedPath, L"");
  }
  EXPECT_TRUE(ListTree(data_).empty());
}

TEST_F(WorkerTest, CancelledBeforeTheFirstVoice) {
  // Set before the thread exists, so the worker sees it from its first check. The voice then gets
  // no outcome message at all, not even a failed one.
  cancel_.exchange(1);
  auto job = std::make_unique<DownloadJob>();
  job->kind = JobKind::DownloadVoices;
  job->voices = {{"vits-a.tar.bz2", "http://127.0.0.1:1/vits-a.tar.bz2", 10}};
  Run(std::move(job));
  EXPECT_EQ(receiver_.Ids(), (std::vector<UINT>{WM_DOWNLOAD_FINISHED}));
}

// A Piper voice in its own form: a folder of it (or either of its files)
// goes to the import instead of the archive installer.
TEST_F(WorkerTest, ImportsAPiperVoiceFromAFolder) {
  // The import needs espeak-ng-data, which the original voice does not bring along. An installed
  // voice copied into the data directory supplies it; the phontab check at the end confirms that
  // the data reached the new voice.
  const std::wstring donor = L"vits-piper-en_US-parlix-test";
  ASSERT_TRUE(CopyTree(TestVoicesDir() + L"\\" + donor, data_ + L"\\" + donor));
  const std::wstring folder = TestVoicesDir() + L"\\piper-original\\en_US-parlix-orig";
  auto job = std::make_unique<DownloadJob>();
  job->kind = JobKind::InstallFile;
  job->archivePath = folder;
  Run(std::move(job));
  const std::vector<UINT> ids = receiver_.Ids();
  ASSERT_GE(ids.size(), 2u);
  ASSERT_EQ(ids[ids.size() - 2], WM_DOWNLOAD_VOICE_DONE);
  // The model's bytes against its size.
  EXPECT_EQ(ids[0], WM_DOWNLOAD_PROGRESS);
  // A percent from 0 to 100 means that the total size was known; -1 would stand for an unknown
  // total.
  EXPECT_GE(receiver_.messages()[0].wParam, 0);
  EXPECT_LE(receiver_.messages()[0].wParam, 100);
  // rfind with start position 0 can match only at the beginning, so this tests the prefix and
  // ignores the sizes behind it.
  EXPECT_EQ(receiver_.messages()[0].text.rfind(L"Importing en_US-parlix-orig... ", 0), 0u);
  const InstallOutcome& outcome = *receiver_.messages()[ids.size() - 2].outcome;
  EXPECT_EQ(outcome.archiveName, L"en_US-parlix-orig");
  EXPECT_EQ(outcome.sourcePath, folder);
  EXPECT_EQ(outcome.result, ResultCode::Ok) << outcome.error;
  EXPECT_EQ(outcome.installedPath, data_ + L"\\vits-piper-en_US-parlix-orig");
  EXPECT_FALSE(outcome.needsEspeakData);
  EXPECT_TRUE(FileExists(data_ + L"\\vits-piper-en_US-parlix-orig\\en_US-parlix-orig.onnx"));
  EXPECT_TRUE(FileExists(data_ + L"\\vits-piper-en_US-parlix-orig\\espeak-ng-data\\phontab"));
}

TEST_F(WorkerTest, APiperVoiceWithoutEspeakDataSaysWhatIsMissing) {
  // The data directory holds no other voice here and the job names no espeakData, so there is no
  // source for the data. The import fails before it posts progress or writes a file.
  const std::wstring model =
      TestVoicesDir() + L"\\piper-original\\en_US-parlix-orig\\en_US-parlix-orig.onnx";
  auto job = std::make_unique<DownloadJob>();
  job->kind = JobKind::InstallFile;
  job->archivePath = model;
  Run(std::move(job));
  EXPECT_EQ(receiver_.Ids(), (std::vector<UINT>{WM_DOWNLOAD_VOICE_DONE, WM_DOWNLOAD_FINISHED}));
  const InstallOutcome& outcome = *receiver_.messages()[0].outcome;
  EXPECT_EQ(outcome.archiveName, L"en_US-parlix-orig.onnx");
  EXPECT_EQ(outcome.result, ResultCode::Error);
  EXPECT_TRUE(outcome.needsEspeakData);
  EXPECT_EQ(outcome.sourcePath, model);
  EXPECT_TRUE(ListTree(data_).empty());
}

TEST_F(WorkerTest, EspeakDataThatCannotBeDownloadedStopsTheImport) {
  auto job = std::make_unique<DownloadJob>();
  job->kind = JobKind::InstallFile;
  job->archivePath =
      TestVoicesDir() + L"\\piper-original\\en_US-parlix-orig\\en_US-parlix-orig.onnx";
  // With a download for the data given, the worker tries that first. Its failure is the one
  // outcome posted, under the name of the data archive and not of the model, and the import leaves
  // nothing behind.
  job->espeakData = {"espeak-ng-data.tar.bz2", "http://127.0.0.1:1/espeak-ng-data.tar.bz2", 10};
  Run(std::move(job));
  EXPECT_EQ(receiver_.Ids(), (std::vector<UINT>{WM_DOWNLOAD_VOICE_DONE, WM_DOWNLOAD_FINISHED}));
  const InstallOutcome& outcome = *receiver_.messages()[0].outcome;
  EXPECT_EQ(outcome.archiveName, L"espeak-ng-data.tar.bz2");
  EXPECT_EQ(outcome.result, ResultCode::Error);
  EXPECT_EQ(outcome.error, "HTTP request failed (error 12029) - no connection to server");
  EXPECT_TRUE(ListTree(data_).empty());
}

TEST(DrainWorkerMessages, RemovesEveryKindForTheWindow) {
  Receiver receiver;
  Receiver other;
  PostOwned(receiver.window(), WM_DOWNLOAD_LIST, 0, std::make_unique<CatalogueReply>());
  PostOwned(receiver.window(), WM_DOWNLOAD_PROGRESS, 3, std::make_unique<std::wstring>(L"x"));
  PostOwned(receiver.window(), WM_DOWNLOAD_VOICE_DONE, 0, std::make_unique<InstallOutcome>());
  PostMessageW(receiver.window(), WM_DOWNLOAD_FINISHED, 0, 0);
  PostOwned(other.window(), WM_DOWNLOAD_PROGRESS, 4, std::make_unique<std::wstring>(L"y"));
  // Had a message been left in the queue, or dispatched instead of removed, the receiver would
  // have recorded it. Both lists are therefore read after a normal pump of each window.
  DrainWorkerMessages(receiver.window());
  receiver.Drain();
  other.Drain();
  EXPECT_TRUE(receiver.messages().empty());
  ASSERT_EQ(other.messages().size(), 1u);  // another window's messages stay
  EXPECT_EQ(other.messages()[0].text, L"y");
}

}  // namespace
