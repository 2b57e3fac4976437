// A DLL of our own, imported by the misfit library.
#include <cstdint>

extern "C" __declspec(dllexport) int32_t MisfitHelperValue() { return 75; }
