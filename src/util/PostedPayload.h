// Heap payloads that travel with posted window messages. Ownership changes
// exactly once: the sender keeps the payload until PostMessageW succeeds (and
// frees it when posting fails); the receiver adopts it at once and frees it,
// also when it ignores the message.
#pragma once

#include <windows.h>

#include <memory>

namespace parlix {

// Posts `payload` as the lParam through `post` (a callable taking the lParam
// and returning whether the message was posted). False: the payload is freed.
template <typename T, typename PostFn>
bool PostOwnedWith(PostFn post, std::unique_ptr<T> payload) {
  if (!post(reinterpret_cast<LPARAM>(payload.get()))) return false;
  payload.release();  // the receiver owns it now
  return true;
}

// PostMessageW(window, message, wParam, payload) with the ownership rule above.
template <typename T>
bool PostOwned(HWND window, UINT message, WPARAM wParam, std::unique_ptr<T> payload) {
  return PostOwnedWith(
      [&](LPARAM lParam) { return PostMessageW(window, message, wParam, lParam) != FALSE; },
      std::move(payload));
}

// The receiving side: takes ownership of a posted payload.
template <typename T>
std::unique_ptr<T> AdoptPosted(LPARAM lParam) {
  return std::unique_ptr<T>(reinterpret_cast<T*>(lParam));
}

// Removes every queued `message` for `window` from the calling thread's queue
// and frees its payload (for shutdown, when no handler will run any more).
template <typename T>
void DrainPosted(HWND window, UINT message) {
  MSG msg;
  while (PeekMessageW(&msg, window, message, message, PM_REMOVE)) AdoptPosted<T>(msg.lParam);
}

}  // namespace parlix
