# Compiler settings shared by every target of the project.

find_program(FARLINK_CCACHE ccache)
if(FARLINK_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${FARLINK_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${FARLINK_CCACHE}")
endif()

add_compile_options(-Wall -Wextra -Wpedantic)

if(FARLINK_SANITIZE)
  # Any sanitizer report ends the program with a failure, so a test that
  # triggers one fails instead of printing a warning that nobody reads.
  set(_farlink_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_farlink_san})
  add_link_options(${_farlink_san})
endif()

if(FARLINK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FARLINK_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Every library is compiled with the fuzzer's coverage instrumentation, so
  # that the fuzzer sees the branches of the decoders it drives; only the
  # fuzz targets link libFuzzer itself (fuzz/CMakeLists.txt).
  set(_farlink_fuzz_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(-fsanitize=fuzzer-no-link ${_farlink_fuzz_san})
  # The usual switch for shortcuts that only make sense while fuzzing (see
  # PBKDF2_HMAC_SHA256.cpp); no other build defines it.
  add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
  add_link_options(${_farlink_fuzz_san})
endif()

# With FARLINK_UNITY, a target compiles in batches of 8 files, each batch
# parsing the shared headers once. Names at file scope, also in anonymous
# namespaces, must therefore differ within one target, and a file's own
# headers must not leave macros behind (see SKIP_UNITY_BUILD_INCLUSION).
function(farlink_unity name)
  if(FARLINK_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A batch includes its files, so g++ takes a test fixture in an anonymous
    # namespace for one declared in a header and warns about every test
    # derived from it; nothing is shared across files, so the warning says
    # nothing here.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# Our own targets: one library per folder of src/, named farlink_<folder>.
function(farlink_library name)
  add_library(${name} ${ARGN})
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
  else()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    farlink_unity(${name})
  endif()
endfunction()
