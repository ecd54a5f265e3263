// The demo's pictures of the dialogs: the plug-in with generated voices and a
// few quick texts, the pictures taken, and both dialogs cancelled again.
// With PARLIX_SCREENSHOT_DIR set (a Windows path), the pictures are written
// there instead of a scratch directory and kept.
#include "DemoDialogs.h"
#include "SettingsDialogFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using testing_support::ConfigWithVoices;
using testing_support::DialogTest;

struct Picture {
  LONG width = 0;
  LONG height = 0;
  size_t colours = 0;  // distinct colours, up to a few hundred
};

bool ReadPicture(const std::wstring& path, Picture& picture) {
  std::string bytes;
  if (!testing_support::ReadFileBytes(path, bytes)) return false;
  BITMAPFILEHEADER file;
  BITMAPINFOHEADER info;
  if (bytes.size() < sizeof(file) + sizeof(info)) return false;
  std::memcpy(&file, bytes.data(), sizeof(file));
  std::memcpy(&info, bytes.data() + sizeof(file), sizeof(info));
  if (file.bfType != 0x4D42 || info.biBitCount != 24) return false;
  picture.width = info.biWidth;
  picture.height = info.biHeight;
  std::set<uint32_t> colours;
  for (size_t i = file.bfOffBits; i + 3 <= bytes.size() && colours.size() < 300; i += 3) {
    colours.insert(static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) |
                   static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                   static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 2])) << 16);
  }
  picture.colours = colours.size();
  return true;
}

std::wstring OutputDirectory(const std::wstring& fallback) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"PARLIX_SCREENSHOT_DIR", path, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(path) : fallback;
}

TEST_F(DialogTest, TheDemoPicturesShowTheQuickTextRowAndBothDialogs) {
  for (const wchar_t* voice :
       {L"vits-piper-en_US-parlix-test", L"kokoro-en-parlix-test", L"kitten-nano-en-parlix-test"}) {
    ASSERT_TRUE(testing_support::CopyTree(testing_support::TestVoicesDir() + L"\\" + voice,
                                          install.dataDir + L"\\" + voice));
  }
  const std::string config = ConfigWithVoices(
      {},
      "\"QuickTexts\": [{\"Caption\": \"Hello\", \"Text\": \"Hello, this is Parlix speaking.\"},"
      "{\"Text\": \"Yes\"}, {\"Text\": \"No, thank you\"}, {\"Text\": \"One moment please\","
      "\"Voice\": \"kokoro-en-parlix-test\"}, {}, {}],",
      "\"Width\": 640, \"Height\": 420");
  WriteConfig(config);
  Start();
  RECT client = {};
  GetClientRect(mainWindow, &client);
  testing_support::ScratchDir scratch(L"parlix-shots");
  const std::wstring folder = OutputDirectory(scratch.path());
  std::string error;
  const bool saved = hostsim::SaveDialogScreenshots(mainWindow, folder, &error);
  const bool dialogLeft = hostsim::FindThreadWindow(L"", hostsim::kDialogClass) != nullptr;
  const std::string configAfter = ReadConfig();
  ASSERT_EQ(install.host.Stop(), 0);

  ASSERT_TRUE(saved) << error;
  EXPECT_FALSE(dialogLeft);
  EXPECT_EQ(configAfter, config) << "the dialogs were cancelled";
  Picture row, quickText, settings, conversation;
  ASSERT_TRUE(ReadPicture(folder + L"\\" + hostsim::kQuickTextRowPicture, row));
  ASSERT_TRUE(ReadPicture(folder + L"\\" + hostsim::kQuickTextDialogPicture, quickText));
  ASSERT_TRUE(ReadPicture(folder + L"\\" + hostsim::kSettingsDialogPicture, settings));
  ASSERT_TRUE(
      ReadPicture(folder + L"\\" + hostsim::kConversationDialogPicture, conversation));
  // The row spans the window's width (the buttons share it in whole pixels)
  // and is about one button high.
  EXPECT_LE(row.width, client.right);
  EXPECT_GE(row.width, client.right - 8);
  EXPECT_GT(row.height, 24);
  EXPECT_LT(row.height, 48);
  // The dialogs use one font, so their sizes keep the proportions of their
  // templates (400 x 318, 260 x 150 and 280 x 200 dialog units).
  EXPECT_NEAR(static_cast<double>(settings.width) / quickText.width, 400.0 / 260, 0.03);
  EXPECT_NEAR(static_cast<double>(settings.height) / quickText.height, 318.0 / 150, 0.03);
  EXPECT_NEAR(static_cast<double>(settings.width) / conversation.width, 400.0 / 280, 0.03);
  EXPECT_NEAR(static_cast<double>(settings.height) / conversation.height, 318.0 / 200, 0.03);
  for (const Picture* picture : {&row, &quickText, &settings, &conversation}) {
    EXPECT_GT(picture->colours, 3u) << "drawn, not blank";
  }
}

}  // namespace
