// The rules that keep an archive's entry names inside the folder they are
// extracted to and valid as Windows names. Any thread; no state.
#pragma once

#include <string>

namespace parlix {

// A tar entry name (UTF-8) as a relative path below the extraction folder,
// components joined by backslashes; false when the name is unsafe: empty,
// absolute, with a ".." component, a component ending in a blank or a dot,
// a reserved device name, a control or reserved character, or nothing left
// after dropping empty and "." components.
bool MakeSafeRelativePath(const std::string& name, std::wstring& relative);

}  // namespace parlix
