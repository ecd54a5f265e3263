// The export and the two tables, seen from a host that loads the real DLL.
#include "PluginFixture.h"
#include "TestConfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using testing_support::PluginInstall;

namespace {

// The exact text expected from getInfo. The version is pasted in at compile time, so a DLL built
// with another project version fails the comparison.
constexpr char kInfoText[] =
    "{\"name\":\"Parlix\",\"version\":\"" PARLIX_PROJECT_VERSION "\",\"description\":\"Text-to-"
    "speech: typed text sent as call audio, offline neural voices (sherpa-onnx, Piper)\"}";

TEST(Entry, RefusesNullTablesAndSmallHostTables) {
  PluginInstall install;
  std::string error;
  ASSERT_TRUE(install.host.Load(install.dllPath, &error)) << error;
  // A copy, so the raw calls below work on local tables rather than on the simulator's own.
  HostApi hostApi = install.host.hostApi();
  PluginApi pluginApi = {};
  pluginApi.size = sizeof(PluginApi);
  // A missing table on either side gives -1, while a host table that is too small gives -2 below.
  EXPECT_EQ(install.host.InitRaw(nullptr, &pluginApi), -1);
  EXPECT_EQ(install.host.InitRaw(&hostApi, nullptr), -1);
  // The plug-in table was valid in the first refused call, so this shows that a refusal leaves it
  // unfilled.
  EXPECT_EQ(pluginApi.getInfo, nullptr);

  // 19 bytes: refused, and nothing is written into the plug-in table.
  EXPECT_EQ(install.host.Init(19, 28), -2);
  EXPECT_TRUE(install.host.GuardIntact());
  EXPECT_EQ(install.host.pluginApi().size, 28);
  // Skips the 4-byte size field; the six 4-byte slots after it make up the 24 bytes checked. 0xCD
  // is the fill they still hold when nothing was written.
  const uint8_t* slots = reinterpret_cast<const uint8_t*>(&install.host.pluginApi()) + 4;
  for (int i = 0; i < 24; ++i) EXPECT_EQ(slots[i], 0xCD) << "byte " << i;
}

TEST(Entry, WritesOnlyTheSlotsTheTableCovers) {
  struct Case {
    int32_t size;
    int slots;  // how many of getInfo, start, stop, unload, onEvent, showSettings
  };
  // A slot counts only when it fits entirely: 23 bytes leave 19 after the size field, which is
  // four whole slots, and 24 bytes make it five. Beyond 28 bytes the number stays at six.
  const Case cases[] = {{4, 0}, {8, 1}, {12, 2}, {16, 3}, {23, 4}, {24, 5}, {28, 6}, {40, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "plug-in table of " << c.size << " bytes");
    // A fresh install for each case, so that slots filled by an earlier, larger table cannot hide
    // a missing one.
    PluginInstall install;
    std::string error;
    ASSERT_TRUE(install.host.Load(install.dllPath, &error)) << error;
    ASSERT_EQ(install.host.Init(20, c.size), 0);
    EXPECT_TRUE(install.host.GuardIntact()) << "a slot beyond the table was written";
    // The slots are consecutive pointers of equal size, so they can be read as an array that
    // starts at getInfo.
    const void* const* slots =
        reinterpret_cast<const void* const*>(&install.host.pluginApi().getInfo);
    for (int i = 0; i < c.slots; ++i) {
      EXPECT_NE(slots[i], nullptr) << "slot " << i;
    }
    if (c.slots >= 1) {
      // Calls through the first slot, which exists only from a table size of 8 on.
      EXPECT_STREQ(install.host.Info(), kInfoText);
    }
  }
}

// Twenty bytes is the smallest host table the tests see accepted; 19 is refused above. Each
// callback is proved by its trace in the simulator, not by looking at the table.
TEST(Entry, AHostTableOfTwentyBytesUsesAllThreeCallbacks) {
  PluginInstall install;
  install.host.SetProfileDirectory(install.profileDir);
  install.Attach(20, 28);
  ASSERT_EQ(install.host.Start(), 0);
  EXPECT_FALSE(install.host.LogLines().empty());                 // log
  EXPECT_FALSE(install.host.RequestsFor("GetAppInfo").empty());  // callMethod
  EXPECT_GT(install.host.RepliesFreed(), 0);                     // freeResult
  // Equal counts mean that no reply was leaked and none was released twice in its place.
  EXPECT_EQ(install.host.RepliesFreed(), install.host.RepliesGiven());
  EXPECT_EQ(install.host.Stop(), 0);
}

TEST(Entry, LogLinesCarryThePrefix) {
  PluginInstall install;
  install.host.SetProfileDirectory(install.profileDir);
  install.Attach();
  ASSERT_EQ(install.host.Start(), 0);
  ASSERT_EQ(install.host.Stop(), 0);
  const auto lines = install.host.LogLines();
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("Parlix: ", 0), 0u) << line;
    // The plug-in ends its lines itself; the host gets them with the newline included.
    EXPECT_EQ(line.back(), '\n') << line;
  }
  EXPECT_EQ(lines.back(), "Parlix: Stopped\n");
}

TEST(Entry, HostRepliesAreReleasedExactlyOnceWhateverTheirContent) {
  struct Case {
    const char* name;
    int32_t code;
    // No value means that the host hands back no reply at all, which differs from the JSON text
    // "null" in the first case.
    std::optional<std::string> reply;
  };
  const Case cases[] = {
      {"null", 0, std::string("null")},
      {"array", 0, std::string("[\"C:\\\\x\"]")},
      {"not JSON", 0, std::string("profileDir = C:\\x")},
      {"string", 0, std::string("\"C:\\\\x\"")},
      {"error with reply", -1, std::string("{\"profileDir\":\"C:\\\\x\"}")},
      {"no reply", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PluginInstall install;
    install.Attach();
    // Must come before Start, because the plug-in asks for GetAppInfo while starting. In the case
    // with code -1 the text names a directory, yet the error code makes it unusable, and the reply
    // still has to be released.
    install.host.SetReply("GetAppInfo", c.code, c.reply);
    ASSERT_EQ(install.host.Start(), 0);
    ASSERT_EQ(install.host.Stop(), 0);
    EXPECT_EQ(install.host.RepliesFreed(), install.host.RepliesGiven());
    // None of these replies names a usable profile directory.
    EXPECT_NE(install.host.LogText().find("Cannot get Vrel profile directory"),
              std::string::npos);
  }
}

TEST(Entry, HostWithoutCallMethodStillStarts) {
  PluginInstall install;
  install.Attach();
  // Cleared after attaching but before Start, so it is the start that has to cope with the missing
  // callback. It still returns 0 and only logs what will not work.
  install.host.hostApi().callMethod = nullptr;
  ASSERT_EQ(install.host.Start(), 0);
  EXPECT_TRUE(install.host.Requests().empty());
  EXPECT_NE(install.host.LogText().find(
                "Parlix: Cannot get Vrel profile directory - speech cannot be played into calls\n"),
            std::string::npos);
  EXPECT_EQ(install.host.Stop(), 0);
}

// Counts the host events that the plug-in's message window takes from this
// thread's queue, seen through a message hook of the test's own thread.
class HostEventCounter {
 public:
  HostEventCounter() {
    // The hook procedure gets no object pointer, so the count is static and starts again here. Two
    // counters alive at once would share it.
    count_ = 0;
    // A hook for a thread of this process needs no module handle. It sees messages only as this
    // thread takes them from its queue, so nothing is counted until the test pumps.
    hook_ = SetWindowsHookExW(WH_GETMESSAGE, &Hook, nullptr, GetCurrentThreadId());
  }
  ~HostEventCounter() { UnhookWindowsHookEx(hook_); }
  HostEventCounter(const HostEventCounter&) = delete;
  HostEventCounter& operator=(const HostEventCounter&) = delete;
  bool installed() const { return hook_ != nullptr; }
  int count() const { return count_; }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    // Counts only on removal: a message that is first peeked at and then removed passes the hook
    // twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_APP + 2 &&
        msg->hwnd == hostsim::FindProcessMessageWindow(L"Vrel_Parlix_msg")) {
      ++count_;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static int count_;
  HHOOK hook_ = nullptr;
};
int HostEventCounter::count_ = 0;

TEST(Entry, EventsAreOnlyPostedAndNeverCallTheHostOnTheirThread) {
  PluginInstall install;
  install.host.SetProfileDirectory(install.profileDir);
  install.Attach();
  HostEventCounter received;
  ASSERT_TRUE(received.installed());
  // Before start: ignored without harm.
  install.host.SendEvent("call_state", "{\"uid\":1,\"stateName\":\"ESTABLISHED\"}");
  install.host.SendEvent(nullptr, "{}");
  install.host.SendEvent("call_state", nullptr);
  ASSERT_EQ(install.host.Start(), 0);
  // The thread that calls Start and pumps the messages, and so the one on which the host may be
  // called.
  const DWORD uiThread = GetCurrentThreadId();
  int posted = 0;
  for (const char* name : {"call_state", "Call_State", "callstate", "other"}) {
    install.host.SendCallStateFromOtherThread(7, "ESTABLISHED");
    install.host.SendEvent(name, "{\"uid\":7,\"stateName\":\"ESTABLISHED\"}");
    install.host.SendEvent(name, "not json at all");
    // Nesting beyond the JSON reader's limits: dropped like any bad text.
    install.host.SendEvent(name, std::string(100000, '[').c_str());
    // In the "call_state" round, three direct events and the one from the other thread are posted.
    // In the other three rounds only the latter is, since the names differ in case or spelling.
    // That makes 4 + 3 = 7.
    posted += std::string(name) == "call_state" ? 4 : 1;
  }
  // Must run before the counts are checked, because the events so far only wait in the queue.
  hostsim::HostSimulator::PumpMessages(300);
  // Only events named exactly "call_state" reach the message window's thread;
  // the host is called on that thread alone.
  EXPECT_EQ(received.count(), posted);
  // Each readable "ESTABLISHED" (four from the other thread, one valid text
  // here) makes the plug-in silence the call's microphone.
  const std::vector<hostsim::HostRequest> silenced = install.host.RequestsFor("PlayAudioFile");
  // Fewer than the seven posted: the two unreadable texts reach the window but cause no request.
  EXPECT_EQ(silenced.size(), 5u);
  for (const hostsim::HostRequest& request : silenced) {
    EXPECT_EQ(request.params, "{\"file\":\"Parlix_silence.wav\",\"uid\":7}");
  }
  for (const hostsim::HostRequest& request : install.host.Requests()) {
    EXPECT_EQ(request.threadId, uiThread) << request.method;
  }
  ASSERT_EQ(install.host.Stop(), 0);
  // After stop: ignored again.
  install.host.SendCallStateFromOtherThread(7, "CLOSED");
  install.host.SendEvent("call_state", "{\"uid\":7,\"stateName\":\"CLOSED\"}");
  // Pumps once more, so that an event wrongly posted after the stop would be counted instead of
  // staying unseen in the queue.
  hostsim::HostSimulator::PumpMessages(100);
  EXPECT_EQ(received.count(), posted);
  EXPECT_EQ(install.host.RequestsFor("PlayAudioFile").size(), 5u);
}

TEST(Entry, UnloadStopsAndDetaches) {
  PluginInstall install;
  install.host.SetProfileDirectory(install.profileDir);
  install.Attach();
  ASSERT_EQ(install.host.Start(), 0);
  // Called without a Stop before it, so the "Stopped" line checked next must come from the unload
  // itself.
  install.host.Unload();
  EXPECT_EQ(install.host.LogLines().back(), "Parlix: Stopped\n");
  // Attaching again works: a new VrelPluginInit after unload.
  ASSERT_EQ(install.host.Init(20, 28), 0);
  // Drops the records of the first run; otherwise its GetAppInfo request would satisfy the check
  // after the second start.
  install.host.ClearRecords();
  ASSERT_EQ(install.host.Start(), 0);
  EXPECT_FALSE(install.host.RequestsFor("GetAppInfo").empty());
  ASSERT_EQ(install.host.Stop(), 0);
}

}  // namespace
