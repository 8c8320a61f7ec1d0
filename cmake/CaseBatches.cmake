# Read by ctest, for a test program, when FENNIK_CASES_PER_PROCESS is set in
# its environment (CI's test runs): the program's cases become tests of up
# to that many cases each, run in one process by scripts/run_cases.py, named
# PROGRAM/N. Without the variable every case is a test of its own, named
# SUITE.CASE, which is what `ctest -R SUITE.CASE` selects.
#
# fennik_add_case_batches(PROGRAM path NAME name PYTHON path RUNNER path LIST_FILE path
#                         WORKING_DIRECTORY dir [PROPERTIES ...])
function(fennik_add_case_batches)
  cmake_parse_arguments(ARG "" "PROGRAM;NAME;PYTHON;RUNNER;LIST_FILE;WORKING_DIRECTORY" "PROPERTIES" ${ARGN})
  # The program's cases, listed again only once it is rebuilt.
  if(NOT EXISTS "${ARG_LIST_FILE}" OR NOT "${ARG_LIST_FILE}" IS_NEWER_THAN "${ARG_PROGRAM}")
    execute_process(COMMAND "${ARG_PROGRAM}" --gtest_list_tests
      WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}" TIMEOUT 60
      OUTPUT_VARIABLE listing RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${ARG_PROGRAM} --gtest_list_tests failed (${result}):\n${listing}")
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
    string(REPLACE ";" "\n" cases "${cases}")
    file(WRITE "${ARG_LIST_FILE}" "${cases}\n")
  endif()
  file(STRINGS "${ARG_LIST_FILE}" cases)
  list(LENGTH cases count)
  if(count EQUAL 0)
    return()
  endif()
  set(size $ENV{FENNIK_CASES_PER_PROCESS})
  math(EXPR last "${count} - 1")
  set(batch 0)
  foreach(first RANGE 0 ${last} ${size})
    math(EXPR batch "${batch} + 1")
    list(SUBLIST cases ${first} ${size} members)
    add_test("${ARG_NAME}/${batch}" "${ARG_PYTHON}" "${ARG_RUNNER}" "${ARG_PROGRAM}" ${members})
    set_tests_properties("${ARG_NAME}/${batch}" PROPERTIES
      WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}" ${ARG_PROPERTIES})
  endforeach()
endfunction()
