/*
 * Holds open handles to the threads that make speech, so one call can change the priority of them
 * all. Library threads are found by comparing two sorted lists of thread ids, while the worker
 * registers itself. A thread gets g_priority as it is added, and SetSpeechPriority changes that
 * value and the threads under the same lock, so one added around a switch still ends up with the
 * priority in force.
 */
#include "speech/worker/WorkPriority.h"

#include "util/Owners.h"

#include <tlhelp32.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace parlix {
namespace {

constexpr DWORD kThreadAccess = THREAD_SET_INFORMATION | THREAD_QUERY_INFORMATION;

std::mutex g_lock;
// Under g_lock: the library's threads, the worker's, the priority in force.
std::vector<HandlePtr> g_threads;
HandlePtr g_worker;
int g_priority = THREAD_PRIORITY_NORMAL;

void AddThread(HandlePtr thread) {
  // OpenThread gives null for a thread that ended after the ids were listed.
  if (!thread) return;
  SetThreadPriority(thread.get(), g_priority);
  g_threads.push_back(std::move(thread));
}

}  // namespace

std::vector<DWORD> ProcessThreadIds() {
  std::vector<DWORD> ids;
  HandlePtr snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry = {};
  // Thread32First fails unless the size is set beforehand.
  entry.dwSize = sizeof(entry);
  const DWORD process = GetCurrentProcessId();
  for (BOOL more = Thread32First(snapshot.get(), &entry); more;
       more = Thread32Next(snapshot.get(), &entry)) {
    // The snapshot covers the threads of the whole system, whatever process id it was given.
    if (entry.th32OwnerProcessID == process) ids.push_back(entry.th32ThreadID);
  }
  // AddLibraryThreads needs both lists sorted for set_difference: {4, 8} before and {4, 8, 12}
  // after add only 12.
  std::sort(ids.begin(), ids.end());
  return ids;
}

void AddLibraryThreads(const std::vector<DWORD>& before, const std::vector<DWORD>& after) {
  std::vector<DWORD> added;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(added));
  std::lock_guard<std::mutex> lock(g_lock);
  for (DWORD id : added) AddThread(HandlePtr(OpenThread(kThreadAccess, FALSE, id)));
}

void AddWorkerThread() {
  HANDLE own = nullptr;
  // GetCurrentThread returns a pseudo handle that means whichever thread uses it; other threads
  // need a real one to reach the worker.
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &own,
                       kThreadAccess, FALSE, 0)) {
    return;
  }
  std::lock_guard<std::mutex> lock(g_lock);
  g_worker.reset(own);
  SetThreadPriority(own, g_priority);
}

void ForgetLibraryThreads() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_threads.clear();
}

void ForgetWorkerThread() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_worker.reset();
  g_priority = THREAD_PRIORITY_NORMAL;
}

void SetSpeechPriority(bool ahead) {
  const int priority = ahead ? THREAD_PRIORITY_BELOW_NORMAL : THREAD_PRIORITY_NORMAL;
  std::lock_guard<std::mutex> lock(g_lock);
  if (priority == g_priority) return;
  g_priority = priority;
  // A thread the library has ended since keeps its handle until the library
  // goes; setting its priority fails harmlessly.
  if (g_worker) SetThreadPriority(g_worker.get(), priority);
  for (const HandlePtr& thread : g_threads) SetThreadPriority(thread.get(), priority);
}

}  // namespace parlix
