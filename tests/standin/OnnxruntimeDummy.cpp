// Sits beside the sherpa-onnx stand-in as its "onnxruntime.dll": the plug-in
// only checks that the file is there.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
