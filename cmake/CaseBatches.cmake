# Read by ctest, for a test program, when FENNIK_CASES_PER_PROCESS is set in
# its environment (CI's test runs): the program's cases become tests of up
# to that many cases each, run in one process by scripts/run_cases.py, named
# PROGRAM/N. Without the variable every case is a test of its own, named
# SUITE.CASE, which is what `ctest -R SUITE.CASE` selects.
#
# fennik_add_case_batches(PROGRAM path NAME name PYTHON path RUNNER path LIST_FILE path
#                         WORKING_DIRECTORY dir [CASE_PROPERTIES SUITE.CASE name value ...]
#                         [PROPERTIES ...])
# A case with properties of its own runs in a batch of its own with them: a
# long case starts first and holds up no others.
function(fennik_add_case_batches)
  cmake_parse_arguments(ARG "" "PROGRAM;NAME;PYTHON;RUNNER;LIST_FILE;WORKING_DIRECTORY" "CASE_PROPERTIES;PROPERTIES" ${ARGN})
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
  set(own)
  while(ARG_CASE_PROPERTIES)
    list(POP_FRONT ARG_CASE_PROPERTIES case property value)
    list(FIND own "${case}" known)
    if(known EQUAL -1)
      list(FIND cases "${case}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "${ARG_NAME} has no case ${case}, which its fennik_test names")
      endif()
      list(REMOVE_AT cases ${at})
      list(APPEND own "${case}")
      list(LENGTH own known)
      fennik_add_batch("${known}" "${case}")
    else()
      math(EXPR known "${known} + 1")
    endif()
    set_tests_properties("${ARG_NAME}/${known}" PROPERTIES ${property} ${value})
  endwhile()
  list(LENGTH own batch)
  list(LENGTH cases count)
  if(count EQUAL 0)
    return()
  endif()
  set(size $ENV{FENNIK_CASES_PER_PROCESS})
  math(EXPR last "${count} - 1")
  foreach(first RANGE 0 ${last} ${size})
    math(EXPR batch "${batch} + 1")
    list(SUBLIST cases ${first} ${size} members)
    fennik_add_batch("${batch}" "${members}")
  endforeach()
endfunction()

# One batch of the program's cases, a test ARG_NAME/N run by the runner.
macro(fennik_add_batch number members)
  add_test("${ARG_NAME}/${number}" "${ARG_PYTHON}" "${ARG_RUNNER}" "${ARG_PROGRAM}" ${members})
  set_tests_properties("${ARG_NAME}/${number}" PROPERTIES
    WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}" ${ARG_PROPERTIES})
endmacro()
