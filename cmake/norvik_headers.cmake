# norvik_headers(<target> <path>): makes src/<path> (a library's folder, or one header) visible
# to <target> and to what links it, and nothing else of src/. Each target gets its own include
# folder in the build tree, build/include/<target>, holding a symbolic link <path> -> src/<path>;
# so "erp/staging.h" compiles only where norvik_erp is linked, and an include that runs up the
# layers fails to compile.
# The repository's root, whichever project (the program's, the fuzz build's) includes this file.
get_filename_component(NORVIK_RAIZ "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

function(norvik_headers target path)
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  get_filename_component(parent "${root}/${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${NORVIK_RAIZ}/src/${path}" "${root}/${path}" RESULT result SYMBOLIC)
  if(NOT result STREQUAL "0")
    message(FATAL_ERROR "cannot link ${root}/${path} to src/${path}: ${result}")
  endif()
  target_include_directories(${target} PUBLIC "${root}")
endfunction()
