# Cross-compiles the product build: 32-bit Windows, mingw-w64 with the posix thread model
# (GoogleTest needs std::mutex, which the win32 model lacks). Programs built here run under
# Wine through scripts/wine-run, with a Wine prefix of their own inside the build tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(BS_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${BS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BS_MINGW_TRIPLE}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${BS_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program links its compiler runtime statically, so that it needs no DLL of the
# toolchain and imports only Windows system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

get_filename_component(BS_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${BS_SOURCE_ROOT}/scripts/wine-run;${CMAKE_BINARY_DIR}/wine-prefix")
