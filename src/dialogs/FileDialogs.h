// The system's file open dialog and folder browser, for the settings and the
// download dialogs. UI thread only; both are modal.
#pragma once

#include <windows.h>

#include <string>

namespace parlix {

// `filter` is a list of NUL-terminated description and pattern pairs ending
// with an empty item; `startDirectory` may be empty (the system's choice).
// True, with `path`, when the user chose an existing file.
bool ChooseFileToOpen(HWND owner, const wchar_t* filter, const std::wstring& startDirectory,
                      std::wstring& path);

// True, with `path`, when the user chose a folder of the file system.
bool ChooseFolder(HWND owner, const wchar_t* title, std::wstring& path);

}  // namespace parlix
