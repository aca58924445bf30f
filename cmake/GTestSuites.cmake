# Included by ctest for one test program (DX_PROGRAM at DX_EXE, extra test
# properties in DX_PROPERTIES, DX_SUITES_PER_PROCESS, DX_ALONE): registers one
# test per run of up to that many GoogleTest suites, in the program's order,
# which runs their cases in one process; a suite in DX_ALONE ("Suite" or
# "Suite=seconds", its COST) gets a test of its own. A sanitized process takes most of a second to
# start and end, so a process per suite spent about half of the whole run on
# that. A test is named after its suites ("A.*:B.*"), so `ctest -R A` finds it.
# A failure still names its case: the output shows "[ RUN ]" and
# "[  FAILED  ]" with Suite.Case, and a crash stops right after the "[ RUN ]"
# line of the case that crashed.
if(NOT EXISTS "${DX_EXE}")
  add_test("${DX_PROGRAM}_NOT_BUILT" "${DX_EXE}")
  return()
endif()
execute_process(COMMAND "${DX_EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE listing_err RESULT_VARIABLE listed TIMEOUT 120)
if(NOT listed EQUAL 0)
  # Registered so that the run fails and shows why the listing did.
  add_test("${DX_PROGRAM}_CANNOT_LIST" "${DX_EXE}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # Suite lines end with a dot (and a comment for typed suites); case lines are indented.
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "(^|/)DISABLED_")
      list(APPEND suites "${suite}")
    endif()
  endif()
endforeach()
if(NOT DX_SUITES_PER_PROCESS GREATER 0)
  set(DX_SUITES_PER_PROCESS 1)
endif()
set(alone "")
foreach(item IN LISTS DX_ALONE)
  string(REGEX REPLACE "=.*" "" suite "${item}")
  list(APPEND alone "${suite}")
  set(cost_${suite} 0)
  if(item MATCHES "=(.+)$")
    set(cost_${suite} "${CMAKE_MATCH_1}")
  endif()
  list(FIND suites "${suite}" at)
  if(at EQUAL -1)
    # A command that does not exist: the run fails and names the suite that went.
    add_test("${DX_PROGRAM}_HAS_NO_${suite}" "${DX_PROGRAM}_HAS_NO_${suite}")
  endif()
endforeach()
set(grouped "")
foreach(suite IN LISTS suites)
  # (ctest reads this file with its oldest policies: no IN_LIST.)
  list(FIND alone "${suite}" at)
  if(NOT at EQUAL -1)
    add_test("${suite}.*" "${DX_EXE}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}.*" PROPERTIES WORKING_DIRECTORY "${DX_WORKDIR}" COST "${cost_${suite}}"
                         ${DX_PROPERTIES})
  else()
    list(APPEND grouped "${suite}")
  endif()
endforeach()
set(filter "")
set(count 0)
list(LENGTH grouped total)
set(index 0)
foreach(suite IN LISTS grouped)
  math(EXPR index "${index} + 1")
  if(filter)
    string(APPEND filter ":")
  endif()
  string(APPEND filter "${suite}.*")
  math(EXPR count "${count} + 1")
  if(count EQUAL DX_SUITES_PER_PROCESS OR index EQUAL total)
    add_test("${filter}" "${DX_EXE}" "--gtest_filter=${filter}")
    set_tests_properties("${filter}" PROPERTIES WORKING_DIRECTORY "${DX_WORKDIR}" ${DX_PROPERTIES})
    set(filter "")
    set(count 0)
  endif()
endforeach()
