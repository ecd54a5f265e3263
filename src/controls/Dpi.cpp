#include "controls/Dpi.h"

namespace parlix {
namespace {

// Both exist from Windows 10 1607 on; a DLL that must load on Windows 7
// cannot import them.
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForSystemFn = UINT(WINAPI*)();

// Through void*, as a FARPROC does not convert to another function type
// without a warning.
void* User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 != nullptr ? reinterpret_cast<void*>(GetProcAddress(user32, name)) : nullptr;
}

// A DPI of 0 (a window that is gone, a device without the value) counts as
// the base DPI, so that nothing is scaled to nothing.
UINT Valid(UINT dpi) { return dpi != 0 ? dpi : kBaseDpi; }

UINT DeviceDpi(HWND window) {
  HDC dc = GetDC(window);
  if (dc == nullptr) return kBaseDpi;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(window, dc);
  return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

}  // namespace

int ScaleForDpi(int value, UINT dpi) {
  return MulDiv(value, static_cast<int>(Valid(dpi)), static_cast<int>(kBaseDpi));
}

UINT WindowDpi(HWND window) {
  static const auto getDpiForWindow =
      reinterpret_cast<GetDpiForWindowFn>(User32Function("GetDpiForWindow"));
  if (getDpiForWindow != nullptr && window != nullptr) return Valid(getDpiForWindow(window));
  return DeviceDpi(window);
}

UINT SystemDpi() {
  static const auto getDpiForSystem =
      reinterpret_cast<GetDpiForSystemFn>(User32Function("GetDpiForSystem"));
  if (getDpiForSystem != nullptr) return Valid(getDpiForSystem());
  return DeviceDpi(nullptr);
}

}  // namespace parlix
