// The guard around calls into sherpa-onnx. The library is built with MSVC and
// lets some C++ exceptions (for instance onnxruntime's "Protobuf parsing
// failed" for a damaged model) escape through its C API. They travel as
// structured exceptions with code 0xE06D7363; with nobody to catch them the
// host process dies. The guard catches exactly that code, unwinds the library's
// frames (so its destructors run) and resumes after the call.
//
// This is the only compiler-specific file of the plug-in: MSVC has __try and
// __except; mingw-w64 has no structured-exception syntax on 32-bit x86, so the
// handler frame is built by hand there (as Wine's own exception.h does).
#include "speech/SpeechLibrary.h"

#include "util/text/TextUtil.h"

#include <windows.h>

namespace parlix {

namespace {

constexpr uint32_t kCppExceptionCode = 0xE06D7363;
constexpr size_t kExceptionTextBytes = 160;

// Set by the first caught exception; read by the worker thread only.
bool g_exceptionSeen = false;

}  // namespace

bool LibraryExceptionSeen() { return g_exceptionSeen; }

std::string LibraryExceptionText(uint32_t code) {
  char buffer[kExceptionTextBytes];
  const char* suffix =
      code == kCppExceptionCode
          ? " (C++ exception - model not supported by this sherpa-onnx / onnxruntime build?)"
          : "";
  FormatText(buffer, sizeof(buffer), "exception 0x%08lX in sherpa-onnx%s",
             static_cast<unsigned long>(code), suffix);
  return buffer;
}

#if defined(_MSC_VER)

namespace {

int FilterLibraryException(DWORD code) {
  return code == kCppExceptionCode ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool GuardedLibraryCall(void (*function)(void* argument), void* argument,
                        uint32_t* exceptionCode) {
  __try {
    function(argument);
  } __except (FilterLibraryException(GetExceptionCode())) {
    g_exceptionSeen = true;
    if (exceptionCode != nullptr) *exceptionCode = kCppExceptionCode;
    return false;
  }
  return true;
}

#elif defined(__GNUC__) && defined(__i386__)

namespace {

// Where the handler resumes: a __builtin_setjmp point inside
// GuardedLibraryCall. Process-wide, so only one guarded call may run at a
// time (the single speech worker thread guarantees that).
void* g_resumePoint[5];

// The head of the thread's handler frame list lives at fs:[0].
EXCEPTION_REGISTRATION_RECORD* FrameListHead() {
  EXCEPTION_REGISTRATION_RECORD* head;
  __asm__ __volatile__("movl %%fs:0, %0" : "=r"(head) : : "memory");
  return head;
}

void SetFrameListHead(EXCEPTION_REGISTRATION_RECORD* head) {
  __asm__ __volatile__("movl %0, %%fs:0" : : "r"(head) : "memory");
}

// Called by the system for every exception raised while the frame is
// installed, and again while frames are unwound.
EXCEPTION_DISPOSITION NTAPI GuardHandler(EXCEPTION_RECORD* record, void* establisherFrame,
                                         CONTEXT* /*context*/, void* /*dispatcherContext*/) {
  if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) {
    return ExceptionContinueSearch;
  }
  if (record->ExceptionCode != kCppExceptionCode) return ExceptionContinueSearch;
  // Runs the unwind handlers of every frame above ours (the library's C++
  // destructors) and leaves our frame at the head of the thread's list.
  RtlUnwind(establisherFrame, nullptr, record, nullptr);
  __builtin_longjmp(g_resumePoint, 1);
}

}  // namespace

// Kept out of line: the frame record must live in this function's stack frame
// for as long as the call runs.
__attribute__((noinline)) bool GuardedLibraryCall(void (*function)(void* argument),
                                                  void* argument, uint32_t* exceptionCode) {
  EXCEPTION_REGISTRATION_RECORD frame;
  frame.Next = FrameListHead();
  frame.Handler = &GuardHandler;
  SetFrameListHead(&frame);
  if (__builtin_setjmp(g_resumePoint) == 0) {
    function(argument);
    SetFrameListHead(frame.Next);
    return true;
  }
  // Resumed by GuardHandler after the unwind.
  SetFrameListHead(frame.Next);
  g_exceptionSeen = true;
  if (exceptionCode != nullptr) *exceptionCode = kCppExceptionCode;
  return false;
}

#else
#error "GuardedLibraryCall needs MSVC structured exceptions or a 32-bit x86 GCC build"
#endif

}  // namespace parlix
