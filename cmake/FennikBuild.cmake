# Shared build settings: compiler launcher, linker, warnings and the
# floating-point rules translated code depends on.

find_program(FENNIK_CCACHE ccache)
if(FENNIK_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${FENNIK_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${FENNIK_CCACHE})
endif()

find_program(FENNIK_MOLD mold)
if(FENNIK_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter -fno-strict-aliasing -ffp-contract=off)

option(FENNIK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(FENNIK_TSAN "Build with ThreadSanitizer" OFF)
if(FENNIK_SANITIZE AND FENNIK_TSAN)
  message(FATAL_ERROR "FENNIK_SANITIZE and FENNIK_TSAN cannot be combined")
endif()
if(FENNIK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(FENNIK_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Translated code, console-library replacements and the game's routines:
# the console's FPU rounding mode is switched at run time, so the compiler
# must not fold or contract float operations across it.
add_library(fennik_recomp_flags INTERFACE)
target_compile_options(fennik_recomp_flags INTERFACE -frounding-math -fno-fast-math -ffp-contract=off)

# fennik_module(NAME SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library with its public headers in NAME's include/ folder.
function(fennik_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# fennik_test(NAME SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest program; its cases are listed when ctest runs, so that ctest
# can spread them over the cores. LABELS tag every case (`sanitize`: the
# program takes outside input or does pointer arithmetic on console memory,
# so the sanitizer lane runs it).
function(fennik_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock fennik_test_main)
  if(ARG_LABELS)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# fennik_add_subfolders([EXCEPT name ...])
# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# so that a new module, part, test or benchmark folder joins the build alone.
function(fennik_add_subfolders)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(entry IN LISTS entries)
    if(NOT entry IN_LIST ARG_EXCEPT AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()
