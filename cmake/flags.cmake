# Compiler flags shared by every target of the project.

# Flags for the plug-in's own code: strict warnings, no exceptions, no RTTI, nothing exported
# unless marked, and IEEE arithmetic (no fast-math, no fused multiply-adds) so that both builds
# and every vector kernel round alike.
add_library(bs_plugin_flags INTERFACE)
target_compile_options(bs_plugin_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror
  -fno-exceptions -fno-rtti -fvisibility=hidden -fvisibility-inlines-hidden -ffp-contract=off)
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_compile_options(bs_plugin_flags INTERFACE -msse2 -mfpmath=sse)
endif()

# Flags for tests, tools and the stand-in host: strict warnings, exceptions allowed.
add_library(bs_tool_flags INTERFACE)
target_compile_options(bs_tool_flags INTERFACE -Wall -Wextra -Wpedantic -Werror)
# GCC 12 at -O3 reports overflows and overlaps inside the standard library's own string and
# vector code that no path can reach; they stay warnings so that they cannot stop the release build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bs_tool_flags INTERFACE
    -Wno-error=restrict -Wno-error=stringop-overflow -Wno-error=stringop-overread)
endif()
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_compile_options(bs_tool_flags INTERFACE -msse2 -mfpmath=sse)
endif()

# bs_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2): one GoogleTest program, one test.
function(bs_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} bs_tool_flags bs_gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
endfunction()
