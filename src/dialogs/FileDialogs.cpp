/*
 * Wraps the system's dialogs for opening a file and for choosing a folder; both functions return
 * false and leave `path` unchanged when nothing was chosen or the call failed.
 */
#include "dialogs/FileDialogs.h"

#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>

#include <memory>

namespace parlix {
namespace {

constexpr DWORD kFileBufferChars = 520;
// OFN_NOCHANGEDIR keeps the user's browsing from changing the current directory of the whole
// process.
constexpr DWORD kOpenFileFlags =
    OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
constexpr UINT kBrowseFolderFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;

#if !defined(_WIN64)
static_assert(sizeof(OPENFILENAMEW) == 88, "the full OPENFILENAMEW structure on 32-bit");
#endif

// COM for the folder browser, released only when this call set it up.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    // S_FALSE, for a thread already set up the same way, counts as success and needs its own
    // CoUninitialize. RPC_E_CHANGED_MODE is a failure and must not be paired with one.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

struct ItemListFreer {
  void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};
using ItemListPtr = std::unique_ptr<ITEMIDLIST, ItemListFreer>;

}  // namespace

bool ChooseFileToOpen(HWND owner, const wchar_t* filter, const std::wstring& startDirectory,
                      std::wstring& path) {
  wchar_t file[kFileBufferChars] = {};
  OPENFILENAMEW request = {};
  request.lStructSize = sizeof(request);
  request.hwndOwner = owner;
  request.lpstrFilter = filter;
  request.lpstrFile = file;
  request.nMaxFile = kFileBufferChars;
  request.lpstrInitialDir = startDirectory.empty() ? nullptr : startDirectory.c_str();
  request.Flags = kOpenFileFlags;
  if (!GetOpenFileNameW(&request)) return false;
  path = file;
  return true;
}

bool ChooseFolder(HWND owner, const wchar_t* title, std::wstring& path) {
  // BIF_NEWDIALOGSTYLE needs COM on this thread. Declared first, it is destroyed last, after the
  // item list has been freed.
  ComApartment com;
  BROWSEINFOW request = {};
  request.hwndOwner = owner;
  request.lpszTitle = title;
  request.ulFlags = kBrowseFolderFlags;
  ItemListPtr chosen(SHBrowseForFolderW(&request));
  if (!chosen) return false;
  wchar_t buffer[MAX_PATH] = {};
  // Fails for an item that has no file system path.
  if (!SHGetPathFromIDListW(chosen.get(), buffer)) return false;
  path = buffer;
  return true;
}

}  // namespace parlix
