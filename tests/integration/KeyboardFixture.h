// A speaking plug-in typed into from the keyboard alone, in either form of
// the window: keys come through the thread's queue as a keyboard delivers
// them, into the focused input box. Test thread only.
#pragma once

#include "SpeakingFixture.h"
#include "UiDriver.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace keyboard {

// Without the typing sound, whose files would join the speech in the call.
const char kQuietTyping[] = R"("Conversation": {"TypingCue": false})";

// Each character as its key, with Shift where the layout needs it.
inline void TypeThroughQueue(const std::wstring& text) {
  for (wchar_t c : text) {
    const SHORT scan = VkKeyScanW(c);
    ASSERT_NE(scan, -1) << "no key for " << static_cast<int>(c);
    const unsigned modifiers = (scan & 0x100) != 0 ? hostsim::kShift : hostsim::kNoModifiers;
    ASSERT_TRUE(hostsim::PressKeyThroughQueue(LOBYTE(scan), modifiers));
  }
}

inline void Press(UINT key, unsigned modifiers = hostsim::kNoModifiers) {
  ASSERT_TRUE(hostsim::PressKeyThroughQueue(key, modifiers));
}

struct Form {
  const char* name;
  std::string settings;
  int button;  // the host button that holds the window; 0: free-standing
};

// The plug-in with call 5 established, in `form`: Start() (under
// ASSERT_NO_FATAL_FAILURE) starts it and focuses its input box.
class Typed {
 public:
  explicit Typed(const Form& form) : plugin(5, form.settings), form_(form) {}

  void Start() {
    if (form_.button != 0) plugin.install.host.CreateButton(form_.button, 440, 380);
    ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
    if (form_.button != 0) {
      ASSERT_EQ(GetParent(plugin.window), plugin.install.host.ButtonHandle(form_.button));
    }
    box = plugin.Control(IDC_INPUT_BOX);
    SetActiveWindow(GetAncestor(plugin.window, GA_ROOT));
    SetFocus(box);
    ASSERT_EQ(GetFocus(), box);
  }

  std::wstring BoxText() const { return hostsim::ControlText(plugin.window, IDC_INPUT_BOX); }

  // Stops the plug-in, which writes all it learned before it stops, and
  // reads the words file beside the settings file into `words`.
  void StopAndReadWords(std::string& words) {
    ASSERT_EQ(plugin.install.host.Stop(), 0);
    ASSERT_TRUE(testing_support::ReadFileBytes(plugin.install.profileDir + L"\\Parlix_words.json",
                                               words));
  }

  speaking::Speaking plugin;
  HWND box = nullptr;

 private:
  Form form_;
};

}  // namespace keyboard
