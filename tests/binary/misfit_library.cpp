// A library whose tables break every rule the plug-in DLL must keep: an extra export, a
// decorated C++ name, a decorated stdcall name, a missing UnLoadEffect and an import of a DLL
// that is not part of Windows. The table check must name each fault.
#include <cstdint>

extern "C" __declspec(dllimport) int32_t MisfitHelperValue();

extern "C" __declspec(dllexport) void QVKARBDefProps(char*, int32_t* value, int32_t*) {
  *value = MisfitHelperValue();
}

extern "C" __declspec(dllexport) void* LoadEffect(void*, int32_t, int32_t) { return nullptr; }

extern "C" __declspec(dllexport) int32_t Extra() { return 1; }

__declspec(dllexport) int32_t MangledEntry(int32_t a) { return a; }

extern "C" __declspec(dllexport) int32_t __stdcall Decorated(int32_t a) { return a; }
