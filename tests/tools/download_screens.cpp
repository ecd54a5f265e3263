// Takes the README's pictures of the "Download voices" dialog (not a test):
// with a listing, during a download, and after an installation. Drives the
// real dialog like the tests do, against the local servers, and copies the
// dialog from the screen into BMP files.
//
//   parlix-download-screens OUTPUT_DIR
//
// Runs under tests/net/run_with_servers.py in an X display;
// scripts/download_screenshots.sh converts the pictures to PNG.
#include "dialogs/DownloadDialog.h"
#include "resources/resource.h"
#include "util/PathUtil.h"
#include "util/text/TextUtil.h"

#include "ArchiveBuilder.h"
#include "DialogScript.h"
#include "DownloadTestSupport.h"
#include "TestSupport.h"
#include "UiDriver.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace parlix;
using namespace testing_support;

namespace {

const std::string kReleasePath = "/k2-fsa/sherpa-onnx/releases/download/tts-models/";
// The one archive that Serve() really offers; the other listed voices have no route.
const char kDownloaded[] = "vits-piper-en_US-amy-low.tar.bz2";

// A listing shaped like the real release's.
const struct {
  const char* name;
  uint64_t size;
} kVoices[] = {
    {"kokoro-en-v0_19.tar.bz2", 319625534},
    {"kokoro-multi-lang-v1_0.tar.bz2", 363102051},
    {"vits-piper-de_DE-thorsten-medium.tar.bz2", 64424509},
    {"vits-piper-en_GB-alan-medium.tar.bz2", 64319027},
    {"vits-piper-en_US-amy-low.tar.bz2", 63176704},
    {"vits-piper-en_US-amy-low-int8.tar.bz2", 21076992},
    {"vits-piper-en_US-lessac-high.tar.bz2", 113246208},
    {"vits-piper-en_US-lessac-medium.tar.bz2", 64487424},
    {"vits-piper-en_US-lessac-medium-int8.tar.bz2", 21495808},
    {"vits-piper-en_US-libritts_r-medium.tar.bz2", 78643200},
    {"vits-piper-en_US-ryan-high.tar.bz2", 113770496},
};

void Serve() {
  Json::Value listing;
  listing["tag_name"] = "tts-models";
  for (const auto& voice : kVoices) {
    Json::Value asset;
    asset["name"] = voice.name;
    asset["size"] = Json::UInt64(voice.size);
    // The listing keeps the public host while the routes are keyed by path alone, so both must be
    // built from kReleasePath.
    asset["browser_download_url"] = "https://github.com" + kReleasePath + voice.name;
    listing["assets"].append(asset);
  }
  Json::Value routes;
  routes["/repos/k2-fsa/sherpa-onnx/releases/tags/tts-models"]["text"] =
      Json::writeString(Json::StreamWriterBuilder(), listing);
  Json::Value& route = routes[kReleasePath + kDownloaded];
  route = FileRoute("amy.tar.bz2", NoiseVoiceArchive("vits-piper-en_US-amy-low", "en_US-amy-low.onnx", 3 << 20), "slow");
  // Small chunks with a delay stretch the transfer, so that the step waiting for a progress of 40
  // can take its picture before the download ends. The 3 << 20 bytes asked for above make 48
  // chunks of this size.
  route["chunk"] = 65536;
  route["delay"] = 0.15;
  LocalServers::SetRoutes(routes);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || !LocalServers::Available()) {
    std::fprintf(stderr, "usage: parlix-download-screens OUTPUT_DIR (under run_with_servers.py)\n");
    return 2;
  }
  const std::wstring out = argv[1];
  CreateDirectoryW(out.c_str(), nullptr);
  TrustedTestAuthority authority;
  ScratchDir work(L"parlix-screens");
  const std::wstring data = work / L"Parlix";
  CreateDirectoryW(data.c_str(), nullptr);
  // kVoices lists an archive of this name, so the data directory already holds a folder for one
  // listed voice when the dialog opens.
  CreateDirectoryW((data + L"\\vits-piper-en_US-lessac-medium").c_str(), nullptr);
  Serve();
  // Loaded as a data file, the DLL only supplies resources; its entry point doesn't run.
  HMODULE resources = LoadLibraryExW((GetModuleDirectory() + L"\\Parlix.dll").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
  std::vector<std::wstring> saved;
  auto capture = [&](DialogScript& s, const wchar_t* name) {
    const std::wstring path = out + L"\\" + name;
    // A picture that can't be saved is just left out of the list; the count at the end then turns
    // it into a failing exit code.
    if (hostsim::SaveWindowBitmap(s.dialog(), path, nullptr, hostsim::CaptureArea::kWindow)) {
      saved.push_back(path);
    }
  };
  // Declared outside the steps because a step that returns false is tried again, and the start
  // time has to survive between the tries.
  DWORD settled = 0;
  DialogScript s;
  s.SetSteps({
      {"the list", [&] {
         // Being idle is not enough: the listing must have arrived as well, or there would be no
         // voice to select.
         if (!s.Idle() || s.Status().find(L"voices available") == std::wstring::npos) return false;
         // The trailing blank matters: without it the text would also fit en_US-amy-low-int8.
         s.Select(L"en_US-amy-low ");
         return true;
       }},
      {"a moment to paint", [&] {
         // Zero means that the wait has not begun; the first call notes the time.
         if (settled == 0) settled = GetTickCount();
         // The unsigned difference stays right when the tick count wraps around.
         return GetTickCount() - settled > 500;
       }},
      {"picture of the list", [&] {
         capture(s, L"download-dialog-list.bmp");
         s.Press(IDC_DOWNLOAD_SELECTED);
         return true;
       }},
      {"picture of the download", [&] {
         if (s.Progress() < 40) return false;
         capture(s, L"download-dialog-progress.bmp");
         return true;
       }},
      {"picture after the installation", [&] {
         // Idle alone would also hold after a failed download, so the status text has to confirm
         // the installation.
         if (!s.Idle() || !s.StatusStartsWith(L"Installed: ")) return false;
         capture(s, L"download-dialog-installed.bmp");
         return true;
       }},
      {"close", [&] {
         s.SendCancel();
         return true;
       }},
  });
  s.Run(resources, data);
  FreeLibrary(resources);
  // Problems are only printed; the exit code depends on the number of pictures, which must be all
  // three.
  for (const std::string& problem : s.problems) std::fprintf(stderr, "%s\n", problem.c_str());
  for (const std::wstring& path : saved) std::printf("%s\n", WideToUtf8(path).c_str());
  return saved.size() == 3 ? 0 : 1;
}
