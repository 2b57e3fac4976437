// A library that exports QVKARBDefProps but neither LoadEffect nor UnLoadEffect, so that the
// stand-in host's error for a missing export can be seen.
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#  define INCOMPLETE_EXPORT extern "C" __declspec(dllexport)
#else
#  define INCOMPLETE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

INCOMPLETE_EXPORT void QVKARBDefProps(char* name, int32_t* value, int32_t*) {
  std::memcpy(name, "Incomplete", 11);
  *value = 0;
}
