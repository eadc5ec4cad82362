# Read by ctest before it runs the tests: one CTest test per test suite (a fixture's cases) of a test
# program, each suite's cases run in one process. A process of the sanitized build takes about a second
# to start, which over some 1,900 cases was more than the cases themselves. gtest names each failing case
# in the output; `<program> --gtest_filter=Suite.Case` runs one alone.
#
# Set by the include file tests/CMakeLists.txt generates: MESAVO_TEST_PROGRAM, MESAVO_TEST_LIST (where the
# tests found are kept until the program changes), MESAVO_TEST_TIMEOUT (per case), MESAVO_TEST_ENVIRONMENT,
# MESAVO_TEST_LABEL (the area, for ctest -L).

if(NOT EXISTS "${MESAVO_TEST_LIST}" OR "${MESAVO_TEST_PROGRAM}" IS_NEWER_THAN "${MESAVO_TEST_LIST}")
  if(NOT DEFINED ENV{QT_QPA_PLATFORM})
    set(ENV{QT_QPA_PLATFORM} offscreen)
  endif()
  execute_process(
    COMMAND "${MESAVO_TEST_PROGRAM}" --gtest_list_tests
    OUTPUT_VARIABLE listed
    ERROR_VARIABLE listed_errors
    RESULT_VARIABLE listed_result
    TIMEOUT 300)
  get_filename_component(program_name "${MESAVO_TEST_PROGRAM}" NAME)
  if(NOT listed_result EQUAL 0)
    # A program that cannot list its tests is one failing test, not none.
    file(WRITE "${MESAVO_TEST_LIST}"
      "add_test([==[${program_name}]==] [==[${MESAVO_TEST_PROGRAM}]==] --gtest_list_tests)\n"
      "set_tests_properties([==[${program_name}]==] PROPERTIES LABELS ${MESAVO_TEST_LABEL})\n")
  else()
    # "Suite." on a line of its own, then its cases indented; parameterised ones carry a comment.
    string(REPLACE ";" "," listed "${listed}")
    string(REPLACE "\n" ";" lines "${listed}")
    set(suites)
    foreach(line IN LISTS lines)
      if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
        set(suite "${CMAKE_MATCH_1}")
        if(NOT suite MATCHES "(^|/)DISABLED_")
          list(APPEND suites "${suite}")
          set(cases_${suite} 0)
        endif()
      elseif(line MATCHES "^  [A-Za-z0-9_/]" AND DEFINED cases_${suite} AND NOT line MATCHES "^  DISABLED_")
        math(EXPR cases_${suite} "${cases_${suite}} + 1")
      endif()
    endforeach()
    set(script "")
    foreach(suite IN LISTS suites)
      if(cases_${suite} EQUAL 0)
        continue()
      endif()
      # A stuck case ends its suite after the time a single case had; the rest get their share on top.
      math(EXPR timeout "${MESAVO_TEST_TIMEOUT} + ${cases_${suite}} * ${MESAVO_TEST_TIMEOUT} / 4")
      string(APPEND script
        "add_test([==[${suite}]==] [==[${MESAVO_TEST_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT ${timeout} COST ${cases_${suite}}"
        " LABELS ${MESAVO_TEST_LABEL} ENVIRONMENT [==[${MESAVO_TEST_ENVIRONMENT}]==])\n")
    endforeach()
    file(WRITE "${MESAVO_TEST_LIST}" "${script}")
  endif()
endif()
include("${MESAVO_TEST_LIST}")
