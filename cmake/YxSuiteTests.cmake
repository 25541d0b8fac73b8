# Run by ctest when it starts (see yx_suite_tests in YxBuild.cmake): lists the
# program's GoogleTest suites, once per build of the program, and adds one case
# per suite. Inputs: YX_SUITE_PROGRAM, YX_SUITE_NAME, YX_SUITE_DIR, YX_SUITE_FILE.
if(NOT EXISTS "${YX_SUITE_PROGRAM}")
  # Not built: a case that fails rather than a suite that quietly vanishes.
  add_test("${YX_SUITE_NAME}_NOT_BUILT" "${YX_SUITE_NAME}_NOT_BUILT")
  return()
endif()
if(NOT EXISTS "${YX_SUITE_FILE}" OR "${YX_SUITE_PROGRAM}" IS_NEWER_THAN "${YX_SUITE_FILE}")
  execute_process(COMMAND "${YX_SUITE_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${YX_SUITE_DIR}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    add_test("${YX_SUITE_NAME}_NOT_LISTED" "${YX_SUITE_PROGRAM}" --gtest_list_tests)
    return()
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(out "")
  foreach(line IN LISTS lines)
    # Suites are the unindented lines ending in '.' (a "# TypeParam" note may follow).
    if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(NOT suite MATCHES "^DISABLED_")
        string(APPEND out
          "add_test([==[${YX_SUITE_NAME}:${suite}]==] [==[${YX_SUITE_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
          "set_tests_properties([==[${YX_SUITE_NAME}:${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${YX_SUITE_DIR}]==] TIMEOUT 900)\n")
      endif()
    endif()
  endforeach()
  file(WRITE "${YX_SUITE_FILE}" "${out}")
endif()
include("${YX_SUITE_FILE}")
