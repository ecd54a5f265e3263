/*
 * Turns a UTF-8 name into a relative Windows path that stays below the folder it is joined to, or
 * refuses it. MakeSafeRelativePath converts the name, splits it at either kind of slash and passes
 * the components through IsSafeComponent, which rejects parent steps, device names, forbidden
 * characters and trailing dots or blanks. Empty and "." components are dropped, and the output is
 * written only on success.
 */
#include "download/SafeNames.h"

#include "util/text/TextUtil.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace parlix {
namespace {

bool IsDeviceDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3';
}

// Windows opens a device for these base names whatever the extension; like
// Windows, blanks before the extension do not hide the name ("CON .txt").
bool IsReservedDeviceName(const std::wstring& component) {
  // Cuts at the first dot, so "nul.tar.gz" is tested as "NUL"; without a dot the whole name is
  // kept.
  std::wstring base = component.substr(0, component.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  if (!base.empty()) CharUpperBuffW(&base[0], static_cast<DWORD>(base.size()));
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kDevices) {
    if (base == device) return true;
  }
  return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
         IsDeviceDigit(base[3]);
}

bool HasForbiddenCharacter(const std::wstring& component) {
  return std::any_of(component.begin(), component.end(), [](wchar_t c) {
    return c < 0x20 || std::wcschr(L"<>:\"|?*", c) != nullptr;
  });
}

// Empty and "." components are dropped by the caller and pass here.
bool IsSafeComponent(const std::wstring& component) {
  if (component.empty() || component == L".") return true;
  if (component == L"..") return false;
  if (component.back() == L' ' || component.back() == L'.') return false;
  if (IsReservedDeviceName(component)) return false;
  return !HasForbiddenCharacter(component);
}

}  // namespace

bool MakeSafeRelativePath(const std::string& name, std::wstring& relative) {
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  std::wstring path = Utf8ToWide(name);
  if (path.empty()) return false;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  // A leading separator would make the path rooted or a network path.
  if (path[0] == L'\\') return false;
  std::wstring joined;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find(L'\\', start);
    // For the last component end is npos, and end - start still exceeds what remains, so substr
    // stops at the end of the path.
    const std::wstring component = path.substr(start, end - start);
    if (!IsSafeComponent(component)) return false;
    if (!component.empty() && component != L".") {
      if (!joined.empty()) joined += L'\\';
      joined += component;
    }
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  if (joined.empty()) return false;
  relative = joined;
  return true;
}

}  // namespace parlix
