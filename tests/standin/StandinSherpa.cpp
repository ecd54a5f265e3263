// A stand-in for sherpa-onnx-c-api.dll, built only for the tests. It exports
// the seven C functions the plug-in resolves and misbehaves on purpose: the
// model file named in the configuration is a small "key=value" text that says
// how creation and generation behave. Every call is appended to a journal
// file when the test process sets PARLIX_STANDIN_JOURNAL, so tests can see
// which models were created and destroyed and when the DLL was mapped.
//
// Model file keys (all optional):
//   sample_rate=16000     sample rate reported and returned with the audio
//   num_speakers=1        speaker count reported
//   samples_per_char=100  audio length per byte of text
//   create=ok|null|throw  creation result (throw: MSVC's C++ exception code)
//   load_started=HANDLE   event (a handle of the test process, in decimal)
//                         set when creation begins
//   load_gate=HANDLE      creation waits until this event is set
//   load_delay_ms=N       creation sleeps N ms first
//   generate=normal|empty|null|throw|slow
//       normal: 0.5f samples, the progress callback after every sentence
//               (ends at . ! ?) with that sentence's samples, as the real
//               library calls it, stopping with partial audio when it
//               returns 0
//       empty:  a result with n == 0;  null: no result
//       throw:  raises exception 0xE06D7363 inside the call
//       slow:   polls the progress callback (without samples) until it
//               returns 0, then returns the partial audio (gives up after
//               two minutes)
//   generate_started=HANDLE event set when generation begins
//   gate_at=TEXT          (normal) before it makes a sentence holding TEXT,
//                         generation sets gate_reached=HANDLE and waits for
//                         sentence_gate=HANDLE
//   library_thread=1      creation starts a thread of the library's own, as
//                         onnxruntime starts its pool, which lives until the
//                         model is destroyed; generation then journals the
//                         priorities of the thread that calls it and of that
//                         thread ("priority worker=N library=N"), at its
//                         start and, while slow, whenever they change
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kCppExceptionCode = 0xE06D7363;
constexpr ULONG_PTR kCppExceptionMagic = 0x19930520;
constexpr DWORD kGiveUpMs = 120000;
constexpr DWORD kPollMs = 5;
constexpr float kSampleValue = 0.5f;
// Offsets of the model path in the three family sections of the config record.
constexpr size_t kModelPathOffsets[] = {0, 76, 108};

struct Behaviour {
  int32_t sampleRate = 16000;
  int32_t numSpeakers = 1;
  int32_t samplesPerChar = 100;
  std::string create = "ok";
  uintptr_t loadStarted = 0;
  uintptr_t loadGate = 0;
  DWORD loadDelayMs = 0;
  std::string generate = "normal";
  uintptr_t generateStarted = 0;
  std::string gateAt;
  uintptr_t gateReached = 0;
  uintptr_t sentenceGate = 0;
  bool libraryThread = false;
};

struct StandinTts {
  std::string model;
  Behaviour behaviour;
  HANDLE thread = nullptr;  // the library's own thread (library_thread=1)
  HANDLE threadEnd = nullptr;
};

void Journal(const std::string& line);

DWORD WINAPI LibraryThread(void* end) {
  WaitForSingleObject(static_cast<HANDLE>(end), INFINITE);
  return 0;
}

// "priority worker=N library=N" when they differ from `last` (updated).
void JournalPriorities(const StandinTts& tts, std::string& last) {
  if (tts.thread == nullptr) return;
  char line[64];
  std::snprintf(line, sizeof(line), "priority worker=%d library=%d",
                GetThreadPriority(GetCurrentThread()), GetThreadPriority(tts.thread));
  if (last == line) return;
  last = line;
  Journal(line);
}

struct StandinAudio {
  const float* samples;
  int32_t n;
  int32_t sample_rate;
};

typedef int32_t(__cdecl* ProgressCallback)(const float* samples, int32_t n, float progress,
                                           void* arg);

HMODULE g_module = nullptr;

void Journal(const std::string& line) {
  char path[MAX_PATH] = {};
  if (GetEnvironmentVariableA("PARLIX_STANDIN_JOURNAL", path, MAX_PATH) == 0) return;
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

std::string ModulePath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(g_module, path, MAX_PATH);
  return path;
}

// The stand-in lives in the test's own process, so the test hands over its
// event handles as numbers (no named objects needed).
void SetTestEvent(uintptr_t handle) {
  if (handle != 0) SetEvent(reinterpret_cast<HANDLE>(handle));
}

void WaitTestEvent(uintptr_t handle) {
  if (handle != 0) WaitForSingleObject(reinterpret_cast<HANDLE>(handle), kGiveUpMs);
}

void ApplyKey(Behaviour& b, const std::string& key, const std::string& value) {
  const int number = std::atoi(value.c_str());
  const uintptr_t handle = static_cast<uintptr_t>(std::strtoul(value.c_str(), nullptr, 10));
  if (key == "sample_rate") b.sampleRate = number;
  if (key == "num_speakers") b.numSpeakers = number;
  if (key == "samples_per_char") b.samplesPerChar = number;
  if (key == "create") b.create = value;
  if (key == "load_started") b.loadStarted = handle;
  if (key == "load_gate") b.loadGate = handle;
  if (key == "load_delay_ms") b.loadDelayMs = static_cast<DWORD>(number);
  if (key == "generate") b.generate = value;
  if (key == "generate_started") b.generateStarted = handle;
  if (key == "gate_at") b.gateAt = value;
  if (key == "gate_reached") b.gateReached = handle;
  if (key == "sentence_gate") b.sentenceGate = handle;
  if (key == "library_thread") b.libraryThread = number != 0;
}

bool ReadBehaviour(const std::string& path, Behaviour& behaviour) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char line[512];
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t equals = text.find('=');
    if (equals != std::string::npos) ApplyKey(behaviour, text.substr(0, equals), text.substr(equals + 1));
  }
  std::fclose(file);
  return true;
}

std::string ModelPathOf(const void* config) {
  for (size_t offset : kModelPathOffsets) {
    const char* path = nullptr;
    std::memcpy(&path, static_cast<const char*>(config) + offset, sizeof(path));
    if (path != nullptr && path[0] != '\0') return path;
  }
  return std::string();
}

void RaiseCppException() {
  const ULONG_PTR arguments[3] = {kCppExceptionMagic, 0, 0};
  RaiseException(kCppExceptionCode, EXCEPTION_NONCONTINUABLE, 3, arguments);
}

const StandinAudio* MakeAudio(const std::vector<float>& samples, int32_t sampleRate) {
  float* copy = new float[samples.size() + 1];
  if (!samples.empty()) std::memcpy(copy, samples.data(), samples.size() * sizeof(float));
  return new StandinAudio{copy, static_cast<int32_t>(samples.size()), sampleRate};
}

// One sentence after another, asking the callback after each whether to go on.
void GenerateSentences(const StandinTts& tts, const char* text, ProgressCallback callback,
                       void* arg, std::vector<float>& samples) {
  const size_t length = std::strlen(text);
  size_t start = 0;
  while (start < length) {
    size_t end = start;
    while (end < length && std::strchr(".!?", text[end]) == nullptr) ++end;
    if (end < length) ++end;
    const Behaviour& b = tts.behaviour;
    if (!b.gateAt.empty() && std::string(text + start, end - start).find(b.gateAt) != std::string::npos) {
      SetTestEvent(b.gateReached);
      WaitTestEvent(b.sentenceGate);
    }
    const size_t sentence = samples.size();
    samples.insert(samples.end(), (end - start) * tts.behaviour.samplesPerChar, kSampleValue);
    start = end;
    const float progress = static_cast<float>(start) / static_cast<float>(length);
    if (callback != nullptr &&
        callback(samples.data() + sentence, static_cast<int32_t>(samples.size() - sentence),
                 progress, arg) == 0) {
      return;
    }
  }
}

void GenerateSlowly(const StandinTts& tts, const char* text, ProgressCallback callback,
                    void* arg, std::vector<float>& samples, std::string& priorities) {
  samples.assign(std::strlen(text), kSampleValue);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kGiveUpMs) {
    JournalPriorities(tts, priorities);
    if (callback != nullptr && callback(nullptr, 0, 0.0f, arg) == 0) return;
    Sleep(kPollMs);
  }
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    Journal("attach " + ModulePath());
  } else if (reason == DLL_PROCESS_DETACH) {
    Journal("detach " + ModulePath());
  }
  return TRUE;
}

const char* __cdecl SherpaOnnxGetVersionStr() { return "1.13.8"; }

const StandinTts* __cdecl SherpaOnnxCreateOfflineTts(const void* config) {
  const std::string model = ModelPathOf(config);
  Journal("create " + model);
  Behaviour behaviour;
  if (!ReadBehaviour(model, behaviour)) return nullptr;
  SetTestEvent(behaviour.loadStarted);
  WaitTestEvent(behaviour.loadGate);
  if (behaviour.loadDelayMs > 0) Sleep(behaviour.loadDelayMs);
  if (behaviour.create == "throw") RaiseCppException();
  if (behaviour.create == "null") return nullptr;
  auto* tts = new StandinTts{model, behaviour, nullptr, nullptr};
  if (behaviour.libraryThread) {
    tts->threadEnd = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    tts->thread = CreateThread(nullptr, 0, &LibraryThread, tts->threadEnd, 0, nullptr);
  }
  return tts;
}

void __cdecl SherpaOnnxDestroyOfflineTts(const StandinTts* tts) {
  if (tts == nullptr) return;
  Journal("destroy " + tts->model);
  if (tts->thread != nullptr) {
    SetEvent(tts->threadEnd);
    WaitForSingleObject(tts->thread, INFINITE);
    CloseHandle(tts->thread);
    CloseHandle(tts->threadEnd);
  }
  delete tts;
}

int32_t __cdecl SherpaOnnxOfflineTtsSampleRate(const StandinTts* tts) {
  return tts->behaviour.sampleRate;
}

int32_t __cdecl SherpaOnnxOfflineTtsNumSpeakers(const StandinTts* tts) {
  return tts->behaviour.numSpeakers;
}

const StandinAudio* __cdecl SherpaOnnxOfflineTtsGenerateWithConfig(const StandinTts* tts,
                                                                  const char* text,
                                                                  const void* config,
                                                                  ProgressCallback callback,
                                                                  void* arg) {
  float speed = 0.0f;
  int32_t sid = 0;
  std::memcpy(&speed, static_cast<const char*>(config) + 4, sizeof(speed));
  std::memcpy(&sid, static_cast<const char*>(config) + 8, sizeof(sid));
  char numbers[64];
  std::snprintf(numbers, sizeof(numbers), " sid=%d speed=%.2f text=", static_cast<int>(sid),
                static_cast<double>(speed));
  Journal("generate " + tts->model + numbers + text);
  const Behaviour& behaviour = tts->behaviour;
  std::string priorities;
  JournalPriorities(*tts, priorities);
  SetTestEvent(behaviour.generateStarted);
  std::vector<float> samples;
  if (behaviour.generate == "throw") RaiseCppException();
  if (behaviour.generate == "null") return nullptr;
  if (behaviour.generate == "slow") GenerateSlowly(*tts, text, callback, arg, samples, priorities);
  if (behaviour.generate == "normal") GenerateSentences(*tts, text, callback, arg, samples);
  return MakeAudio(samples, behaviour.sampleRate);
}

void __cdecl SherpaOnnxDestroyOfflineTtsGeneratedAudio(const StandinAudio* audio) {
  if (audio == nullptr) return;
  Journal("release");
  delete[] audio->samples;
  delete audio;
}

}  // extern "C"
