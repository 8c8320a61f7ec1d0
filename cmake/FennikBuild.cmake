# Shared build settings: compiler launcher, linker, warnings and the
# floating-point rules translated code depends on.

find_program(FENNIK_CCACHE ccache)
if(FENNIK_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${FENNIK_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${FENNIK_CCACHE})
  # Test programs share a precompiled header (fennik_test), and the game's
  # routines have one of their own, which ccache caches only when it may look
  # past the header's macros and time stamps; only they get that leeway (the
  # program's build time must stay true: the crash screen, which shows it,
  # is compiled without it). A precompiled header is not relocatable: the
  # compiler finds a header it already holds by its path, so one compiled in
  # another checkout takes each `#pragma once` header in again. Their paths
  # therefore stay absolute in what the cache keys on (no base folder).
  set(FENNIK_PCH_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_BASEDIR= ${FENNIK_CCACHE})
endif()

# Unity builds: each target's sources are compiled in batches of up to 16
# files, so that the headers they share (GoogleTest, JSON, the standard
# library) are parsed and their templates instantiated once a batch instead
# of once a file; test programs compile in less than half the time. Files keep
# their file-local names unique within their target, and a file that must
# see its headers in a state of its own is marked SKIP_UNITY_BUILD_INCLUSION.
option(FENNIK_UNITY "Compile each target's sources in batches (unity build)" ON)
if(FENNIK_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()

find_program(FENNIK_MOLD mold)
if(FENNIK_MOLD)
  # mold by default leaves a child behind that still holds the new program
  # open after the link returns; a test program run right after its link
  # (to list its cases) could then fail with "Text file busy".
  add_link_options(-fuse-ld=mold -Wl,--no-fork)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter -fno-strict-aliasing -ffp-contract=off)

# GCC collects its garbage whenever a compile's heap has grown past a
# threshold (128 MB on machines with the memory for it), which the unity
# batches of test code and of the libraries pass many times. From 512 MB
# their compile takes about 8% less time, and the largest of them about
# 1.2 GB of memory instead of 0.85 GB; empty keeps GCC's own threshold, for
# a machine short of memory.
set(FENNIK_GCC_GC_HEAP_KB 524288 CACHE STRING "GCC: heap size (KB) before its first garbage collection; empty for GCC's own")
if(FENNIK_GCC_GC_HEAP_KB AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(--param=ggc-min-heapsize=${FENNIK_GCC_GC_HEAP_KB})
endif()

option(FENNIK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(FENNIK_TSAN "Build with ThreadSanitizer" OFF)
option(FENNIK_FUZZ "Build the libFuzzer targets (clang only; needs FENNIK_SANITIZE)" OFF)
if(FENNIK_SANITIZE AND FENNIK_TSAN)
  message(FATAL_ERROR "FENNIK_SANITIZE and FENNIK_TSAN cannot be combined")
endif()
if(FENNIK_SANITIZE)
  # A report of undefined behaviour ends the program, so that it fails its test.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()
# A failed check of UndefinedBehaviorSanitizer calls its runtime with a
# descriptor of the check site, a global that AddressSanitizer then pads and
# registers like any other: they are most of a test program's data (31 MB in
# one), and registering and scanning them most of each of its thousands of
# starts. The game's routines and the test code trap instead (with GCC): the
# same checks without descriptors, a failure ending the program with the
# address sanitizer's report of the trap, whose stack gives file and line. A
# trap cannot make the dynamic-type check, so the one game file with a
# polymorphic class and every other library keep the runtime's reports;
# FENNIK_UBSAN_TRAP=OFF keeps them everywhere, for the checker's own message.
option(FENNIK_UBSAN_TRAP "Sanitizer build: the game's routines and the tests trap on undefined behaviour" ON)
set(FENNIK_UBSAN_TRAP_FLAGS)
if(FENNIK_SANITIZE AND FENNIK_UBSAN_TRAP AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(FENNIK_UBSAN_TRAP_FLAGS -fsanitize-undefined-trap-on-error)
endif()
# The reach census (tests/reach/) links the shipped programs once more with
# the linker's garbage collection, which drops each section nothing kept
# refers to. It reads the sanitizer build (GCC's Debug inlines nothing), where
# every function then has a section of its own; the compile takes no
# measurable time more, and the usual links, which collect no garbage, make
# the same programs. Globals keep their shared sections: one apiece would
# give each check site of the undefined-behaviour sanitizer one too, and make
# every link of the build about a third slower. A function named only in a
# table (or a virtual-function table) of a file whose other data is used
# therefore counts as reached.
set(census_possible OFF)
if(FENNIK_SANITIZE AND FENNIK_MOLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(census_possible ON)
endif()
option(FENNIK_REACH_CENSUS "Sanitizer build: a section a function, and the reach census test" ${census_possible})
if(FENNIK_REACH_CENSUS)
  if(NOT census_possible)
    message(FATAL_ERROR "FENNIK_REACH_CENSUS needs the sanitizer build's Debug with GCC and mold (the asan preset)")
  endif()
  add_compile_options(-ffunction-sections)
endif()
if(FENNIK_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# Debug information. Every test program links the whole game and the
# renderer, so each would carry its own copy of their debug information
# (over 100 MB a program, most of the build's disk). The plain builds keep
# it once, beside the objects (split DWARF, which gdb reads); the sanitizer
# builds keep line tables only, which is what their reports print (GCC's
# sanitizer symbolizer does not read split DWARF). GCC gives split objects
# name tables that would be copied into every program; mold folds them into
# one smaller index for gdb instead. FENNIK_SANITIZER_DEBUG_INFO=-g gives a
# sanitizer build all of it, for a debugger's view of variables and types.
set(FENNIK_SANITIZER_DEBUG_INFO -g1 CACHE STRING "Sanitizer builds: debug information (-g1 line tables, -g all of it)")
if(FENNIK_SANITIZE OR FENNIK_TSAN)
  add_compile_options(${FENNIK_SANITIZER_DEBUG_INFO})
elseif(CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
  add_compile_options(-gsplit-dwarf)
  if(FENNIK_MOLD)
    add_link_options(-Wl,--gdb-index)
  endif()
endif()

# The coverage build (the `coverage` preset): GCC turns each call of
# execve into libgcov's wrapper, which writes the process's counts and marks
# them written before the program is replaced. The dialog programs start in
# a vfork child, which shares its parent's memory: the mark stays in the
# parent, whose exit then writes nothing, and all it ran after its first
# dialog went uncounted. Plain execve there; a process that replaces itself
# (execv) still writes its counts first.
if(CMAKE_BUILD_TYPE STREQUAL "Coverage")
  add_compile_options(-fno-builtin-execve)
endif()

if(FENNIK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT FENNIK_SANITIZE)
    message(FATAL_ERROR "FENNIK_FUZZ needs clang and FENNIK_SANITIZE: cmake --preset fuzz")
  endif()
  # Coverage hooks everywhere, so that the fuzzer sees the paths an input takes
  # through the libraries; only the fuzz programs get libFuzzer's own main.
  # (clang knows no `noipa`: translated routines may be inlined there.)
  add_compile_options(-fsanitize=fuzzer-no-link -Wno-unknown-attributes)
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

# Every label L of a test program also names a target L_tests that builds the
# programs with that label, and nothing else but the libraries they link:
# the sanitizer lane builds `sanitize_tests`, the thread sanitizer run
# `threads_tests`.
function(fennik_label_program program)
  foreach(label IN LISTS ARGN)
    if(NOT TARGET ${label}_tests)
      add_custom_target(${label}_tests)
    endif()
    add_dependencies(${label}_tests ${program})
  endforeach()
endfunction()

# fennik_test(NAME SOURCES ... LIBS ... [LABELS ...] [NO_LEAK_CHECK] [RUN_SERIAL] [COST n]
#             [CASES_PER_PROCESS n] [CASE_COSTS SUITE.CASE n ...])
# One GoogleTest program; its cases are listed when ctest runs, so that ctest
# can spread them over the cores. LABELS tag every case:
#   sanitize  the program takes outside input or does pointer arithmetic on
#             console memory: `scripts/lane.sh sanitize` runs it (the test
#             command runs every program under the sanitizers);
#   threads   the program tests code shared between threads: the thread
#             sanitizer run (tsan preset) runs it.
# NO_LEAK_CHECK: the program starts windowed programs, whose window-system
# and D-Bus libraries keep allocations for the life of the process; the
# sanitizer build checks them for everything but leaks.
# RUN_SERIAL: the program's cases run alone, for a case whose pace depends
# on the cores it gets (a whole game run, whose keys are held for so many
# milliseconds and whose runs have time limits). With batches
# (fennik_case_batches) they run one at a time instead, each in a process
# of its own, and the batches beside them at the lowest priority: those take
# only the time the case leaves, which is about one core of two.
# COST: ctest starts the program's cases before those of programs without
# one. Without a record of earlier runs ctest starts cases in the order they
# are listed, and a case of half a minute listed near the end would run
# alone after all the others.
# CASES_PER_PROCESS: with batches, at most n of the program's cases to a
# process, for a program whose cases take seconds each (windows, whole
# programs, the GPU): a batch of 32 of them would run for minutes on two
# cores while the others end, and hold up the run's end.
# CASE_COSTS: the same for single cases, each with its cost (about its
# seconds on two cores), so that the longest start first; with batches each
# runs in a process of its own and holds up no other case. A case named here
# that the program lacks stops ctest's batched runs (CI's).
function(fennik_test name)
  cmake_parse_arguments(ARG "NO_LEAK_CHECK;RUN_SERIAL" "COST;CASES_PER_PROCESS" "SOURCES;LIBS;LABELS;CASE_COSTS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock fennik_test_main)
  # GoogleTest's header is the heaviest part of most test files: it is
  # compiled once and reused by every test program.
  if(NOT TARGET fennik_gtest_pch)
    add_library(fennik_gtest_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/gtest_pch.cpp)
    target_link_libraries(fennik_gtest_pch PRIVATE GTest::gtest)
    target_precompile_headers(fennik_gtest_pch PRIVATE <gtest/gtest.h>)
    if(FENNIK_PCH_LAUNCHER)
      set_target_properties(fennik_gtest_pch PROPERTIES CXX_COMPILER_LAUNCHER "${FENNIK_PCH_LAUNCHER}")
    endif()
  endif()
  target_precompile_headers(${name} REUSE_FROM fennik_gtest_pch)
  # GCC 12 loses the system-header exemption of libstdc++'s inlined string
  # code when it comes from a precompiled header, and reports bounds in it
  # that hold (the same files compiled without one report nothing). Test
  # programs run under the sanitizers, which check the real accesses.
  target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  # A test's own code is long functions of assertions, whose every memory
  # access the address sanitizer checks inline: code generation is most of
  # their compile time. Calls to the sanitizer's check routines make the same
  # checks and reports in less code, and compile in about a tenth less time;
  # the code under test keeps its inline checks, where a run spends its time.
  # The whole-game programs (RUN_SERIAL) keep theirs: they compare window
  # pictures beside a running game, and with the slower calls the game on two
  # cores lost held keys to them.
  if(FENNIK_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT ARG_RUN_SERIAL)
    target_compile_options(${name} PRIVATE --param=asan-instrumentation-with-call-threshold=0)
  endif()
  # ctest starts a program once for each of its cases, thousands of starts a
  # run. Linked at a fixed address, a program has no table of relocations to
  # apply to its data at each start (over a million in the sanitizer build,
  # whose check descriptors hold pointers), and starts in about half the time.
  target_link_options(${name} PRIVATE -no-pie)
  if(FENNIK_PCH_LAUNCHER)
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${FENNIK_PCH_LAUNCHER}")
  endif()
  set(properties)
  if(ARG_LABELS)
    # The discovery would read a second label as a property name, so the
    # labels travel as one, "sanitize threads": `ctest -L` takes a regular
    # expression, and `-L threads` still picks the case.
    list(JOIN ARG_LABELS " " label)
    list(APPEND properties LABELS "${label}")
  endif()
  if(ARG_COST)
    list(APPEND properties COST ${ARG_COST})
  endif()
  if(ARG_NO_LEAK_CHECK AND FENNIK_SANITIZE)
    list(APPEND properties ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
  set(serial)
  set(paced)
  if(ARG_RUN_SERIAL)
    set(serial RUN_SERIAL TRUE)
    set(paced PACED)
  endif()
  if(properties OR serial)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties} ${serial})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
  set(size)
  if(ARG_CASES_PER_PROCESS)
    set(size SIZE ${ARG_CASES_PER_PROCESS})
  endif()
  fennik_case_batches(${name} ${paced} ${size} CASE_COSTS ${ARG_CASE_COSTS} PROPERTIES ${properties})
  fennik_label_program(${name} ${ARG_LABELS})
endfunction()

# fennik_case_batches(PROGRAM [PACED] [SIZE n] [CASE_COSTS SUITE.CASE n ...] [PROPERTIES name value ...])
# With FENNIK_CASES_PER_PROCESS set where ctest runs, the program's cases run
# that many to a process (cmake/CaseBatches.cmake) instead of one each, as
# gtest_discover_tests registered them: ctest reads the file that registers
# them only without the variable. PACED: a RUN_SERIAL program's. SIZE: at
# most that many cases to a batch (fennik_test's CASES_PER_PROCESS). The cases
# with costs of their own get them either way. The program's cases are
# listed as soon as it is linked (fennik_list_cases).
function(fennik_case_batches program)
  cmake_parse_arguments(ARG "PACED" "SIZE" "CASE_COSTS;PROPERTIES" ${ARGN})
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(POP_BACK includes each_case)
  set(properties)
  foreach(word IN LISTS ARG_PROPERTIES)
    string(APPEND properties " [==[${word}]==]")
  endforeach()
  set(case_costs)
  set(each_case_costs)
  while(ARG_CASE_COSTS)
    list(POP_FRONT ARG_CASE_COSTS case cost)
    string(APPEND case_costs " [==[${case}]==] ${cost}")
    string(APPEND each_case_costs "  set_tests_properties([==[${case}]==] PROPERTIES COST ${cost})\n")
  endwhile()
  set(paced)
  if(ARG_PACED)
    set(paced " PACED")
  endif()
  if(ARG_SIZE)
    string(APPEND paced " SIZE ${ARG_SIZE}")
  endif()
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${program}_cases.txt)
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFENNIK_LIST_CASES_OF=$<TARGET_FILE:${program}> -DLIST_FILE=${list_file}
      -DWORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CaseBatches.cmake
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${program}_batches.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(\"\$ENV{FENNIK_CASES_PER_PROCESS}\" MATCHES \"^[1-9][0-9]*$\" AND EXISTS [==[$<TARGET_FILE:${program}>]==])
  include([==[${PROJECT_SOURCE_DIR}/cmake/CaseBatches.cmake]==])
  fennik_add_case_batches(NAME ${program} PROGRAM [==[$<TARGET_FILE:${program}>]==]
    PYTHON [==[${Python3_EXECUTABLE}]==] RUNNER [==[${PROJECT_SOURCE_DIR}/scripts/run_cases.py]==]
    LIST_FILE [==[${list_file}]==]
    WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]${paced} CASE_COSTS${case_costs} PROPERTIES${properties})
else()
  include([==[${each_case}]==])
${each_case_costs}endif()
")
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes} ${include_file})
endfunction()

# fennik_add_test(NAME name COMMAND program args...)
# A test that is no GoogleTest program (a tool's run, a script, a compile that
# must fail). It runs at the lowest priority: CI runs it beside the
# whole-game cases, whose held keys and time limits need the cores they get,
# and alone it gets every core all the same. A target named as the program
# is its file, as add_test takes it.
function(fennik_add_test)
  cmake_parse_arguments(ARG "" "NAME" "COMMAND" ${ARGN})
  list(POP_FRONT ARG_COMMAND program)
  if(TARGET ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  add_test(NAME ${ARG_NAME} COMMAND nice -n 19 ${program} ${ARG_COMMAND})
endfunction()

# fennik_label_test(TEST PROGRAM LABELS ...)
# Labels a test added with add_test (not a GoogleTest program) whose command
# is PROGRAM, with the same meaning as fennik_test's LABELS.
function(fennik_label_test test program)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  set_tests_properties(${test} PROPERTIES LABELS "${ARG_LABELS}")
  fennik_label_program(${program} ${ARG_LABELS})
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

# The fuzz programs, built only by the `fuzz` preset (clang with libFuzzer).
# The fuzzing stage of CI builds this target and runs `ctest -L fuzz`.
add_custom_target(fuzz_targets)
set(FENNIK_FUZZ_RUNS 20000 CACHE STRING "Inputs each fuzz target tries when ctest runs it")

# fennik_fuzz_target(NAME SOURCES ... LIBS ... MAX_LEN bytes [RUNS_PERCENT n])
# A libFuzzer program fuzz_NAME (its sources define LLVMFuzzerTestOneInput;
# FENNIK_LIBFUZZER is defined for them) and a test fuzz.NAME, labelled
# `fuzz`, that runs it from its seed corpus in tests/fuzz/corpus/NAME with
# inputs at most MAX_LEN bytes long, for FENNIK_FUZZ_RUNS inputs (or
# RUNS_PERCENT of them, for a target whose every input is costly).
function(fennik_fuzz_target name)
  cmake_parse_arguments(ARG "" "MAX_LEN;RUNS_PERCENT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_RUNS_PERCENT)
    set(ARG_RUNS_PERCENT 100)
  endif()
  math(EXPR runs "${FENNIK_FUZZ_RUNS} * ${ARG_RUNS_PERCENT} / 100")
  if(NOT FENNIK_FUZZ)
    return()
  endif()
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_compile_definitions(fuzz_${name} PRIVATE FENNIK_LIBFUZZER)
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets fuzz_${name})
  add_test(NAME fuzz.${name}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/run_fuzz_target.sh $<TARGET_FILE:fuzz_${name}>
      ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name} ${ARG_MAX_LEN} ${runs})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
endfunction()
