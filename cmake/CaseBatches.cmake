# Read by ctest, for a test program, when FENNIK_CASES_PER_PROCESS is set in
# its environment (CI's test runs): the program's cases become tests of up
# to that many cases each, run in one process by scripts/run_cases.py, named
# PROGRAM/N. Without the variable every case is a test of its own, named
# SUITE.CASE, which is what `ctest -R SUITE.CASE` selects.
#
# fennik_add_case_batches(PROGRAM path NAME name PYTHON path RUNNER path LIST_FILE path
#                         WORKING_DIRECTORY dir [PACED] [SIZE n] [CASE_COSTS SUITE.CASE n ...]
#                         [PROPERTIES ...])
# A case with a cost of its own runs in a batch of its own with that COST: a
# long case starts first and holds up no others. PACED (a RUN_SERIAL
# program): every case runs in a process of its own, one at a time, at the
# usual priority; every other batch runs at the lowest, so that beside such
# a case it takes only the time the case leaves. SIZE: at most that many
# cases to a batch, for a program whose cases are long.
function(fennik_add_case_batches)
  cmake_parse_arguments(ARG "PACED" "PROGRAM;NAME;PYTHON;RUNNER;LIST_FILE;WORKING_DIRECTORY;SIZE" "CASE_COSTS;PROPERTIES" ${ARGN})
  # Listed once the program is linked (fennik_case_batches); again here only
  # where that list is missing or older than the program.
  if(NOT EXISTS "${ARG_LIST_FILE}" OR NOT "${ARG_LIST_FILE}" IS_NEWER_THAN "${ARG_PROGRAM}")
    fennik_list_cases("${ARG_PROGRAM}" "${ARG_LIST_FILE}" "${ARG_WORKING_DIRECTORY}")
  endif()
  file(STRINGS "${ARG_LIST_FILE}" cases)
  set(batch 0)
  while(ARG_CASE_COSTS)
    list(POP_FRONT ARG_CASE_COSTS case cost)
    list(FIND cases "${case}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${ARG_NAME} has no case ${case}, which its CASE_COSTS name")
    endif()
    list(REMOVE_AT cases ${at})
    fennik_add_batch("${case}")
    set_tests_properties("${ARG_NAME}/${batch}" PROPERTIES COST ${cost})
  endwhile()
  list(LENGTH cases count)
  if(count EQUAL 0)
    return()
  endif()
  set(size $ENV{FENNIK_CASES_PER_PROCESS})
  if(ARG_SIZE AND ARG_SIZE LESS size)
    set(size ${ARG_SIZE})
  endif()
  if(ARG_PACED)
    set(size 1)
  endif()
  math(EXPR last "${count} - 1")
  foreach(first RANGE 0 ${last} ${size})
    list(SUBLIST cases ${first} ${size} members)
    fennik_add_batch("${members}")
  endforeach()
endfunction()

# The next batch of the program's cases, a test ARG_NAME/N.
macro(fennik_add_batch members)
  math(EXPR batch "${batch} + 1")
  if(ARG_PACED)
    add_test("${ARG_NAME}/${batch}" "${ARG_PYTHON}" "${ARG_RUNNER}" "${ARG_PROGRAM}" ${members})
    set_tests_properties("${ARG_NAME}/${batch}" PROPERTIES RESOURCE_LOCK "${ARG_NAME}")
  else()
    add_test("${ARG_NAME}/${batch}" "${ARG_PYTHON}" "${ARG_RUNNER}" --yield "${ARG_PROGRAM}" ${members})
  endif()
  set_tests_properties("${ARG_NAME}/${batch}" PROPERTIES
    WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}" ${ARG_PROPERTIES})
endmacro()

# fennik_list_cases(PROGRAM LIST_FILE WORKING_DIRECTORY)
# Writes the program's enabled cases, SUITE.CASE a line. Run right after the
# link (`cmake -DFENNIK_LIST_CASES_OF=program -DLIST_FILE=… -DWORKING_DIRECTORY=…
# -P CaseBatches.cmake`), while the program is still in memory: listed when
# ctest starts, each of the sanitizer programs of a cold run was read back
# from disk first (a hundred MB each), and on a machine short of memory one
# listing took past the five minutes its limit allows.
function(fennik_list_cases program list_file working_directory)
  execute_process(COMMAND "${program}" --gtest_list_tests
    WORKING_DIRECTORY "${working_directory}" TIMEOUT 300
    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} --gtest_list_tests failed (${result}):\n${listing}")
  endif()
  # "Suite." lines, each followed by its "  Case" lines; what follows a
  # '#' describes a parameter. Disabled cases are not run, as without
  # batches.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" listing "${listing}")
  set(cases)
  foreach(line IN LISTS listing)
    string(REGEX REPLACE " *#.*" "" line "${line}")
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  +([^ ]+)$")
      set(case "${suite}.${CMAKE_MATCH_1}")
      if(NOT case MATCHES "(^|[./])DISABLED_")
        list(APPEND cases "${case}")
      endif()
    endif()
  endforeach()
  # Written whole or not at all: a list cut short (a full disk) would be
  # newer than the program and taken as its cases.
  string(REPLACE ";" "\n" cases "${cases}")
  file(WRITE "${list_file}.new" "${cases}\n")
  file(RENAME "${list_file}.new" "${list_file}")
endfunction()

if(FENNIK_LIST_CASES_OF)
  fennik_list_cases("${FENNIK_LIST_CASES_OF}" "${LIST_FILE}" "${WORKING_DIRECTORY}")
endif()
