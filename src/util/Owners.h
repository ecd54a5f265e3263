// RAII owners for Windows handles: one deleter per handle kind, move-only,
// raw handle through .get().
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <cstdio>
#include <memory>
#include <type_traits>

namespace parlix {

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using HandlePtr = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

struct FindCloser {
  void operator()(HANDLE h) const {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) FindClose(h);
  }
};
using FindPtr = std::unique_ptr<std::remove_pointer_t<HANDLE>, FindCloser>;

struct FontDeleter {
  void operator()(HFONT f) const { DeleteObject(f); }
};
using FontPtr = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

struct WindowDestroyer {
  void operator()(HWND w) const { DestroyWindow(w); }
};
using WindowPtr = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

struct LibraryFreer {
  void operator()(HMODULE m) const { FreeLibrary(m); }
};
using LibraryPtr = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFreer>;

struct InternetCloser {
  void operator()(HINTERNET h) const { WinHttpCloseHandle(h); }
};
using InternetPtr = std::unique_ptr<std::remove_pointer_t<HINTERNET>, InternetCloser>;

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Closes a file that was written to: false when what was still buffered
// could not be written, which the owner's silent close would hide.
inline bool CloseWrittenFile(FilePtr file) { return fclose(file.release()) == 0; }

}  // namespace parlix
