# Each layer of the plug-in exposes only its own headers: its library's include root is a
# directory holding just that layer's folder, so that "engine/x.h" cannot be found from a
# library that does not link the engine. A file that reaches for a layer it does not depend on
# then fails to compile instead of quietly adding an upward arrow.
function(bs_layer_headers target layer)
  set(root ${CMAKE_BINARY_DIR}/layer_headers/${layer})
  if(NOT IS_SYMLINK ${root}/${layer})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
