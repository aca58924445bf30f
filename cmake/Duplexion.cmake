# Precompiled headers. Every target compiles with the same flags, so one header
# built once serves them all (REUSE_FROM). Loading a .gch costs every compile
# that uses it time that grows with its size, and GCC's are large (60 MB for the
# few standard headers below), so with GCC a header goes in only when nearly
# every file parses it anyway: the heavy standard headers, and the property
# registry's templates for the two libraries that declare published properties.
# GoogleTest stays out there: a .gch with it (105 MB) made test files slower to
# build, not faster. clang reads a .pch lazily, so with clang the test programs
# also precompile GoogleTest, and the toolbar library and the programs that
# test it the toolbar headers, which were a third of each of their compiles.
# A .gch that does not fit a compile is reported by -Winvalid-pch, an error here,
# rather than silently parsed again.
set(DUPLEXION_PCH_STD <algorithm> <cstdint> <cstring> <functional> <memory> <string> <vector>)
set(DUPLEXION_PCH_BARS [["ui/bars/manager/dxBar.h"]] [["ui/bars/manager/dxBarComponents.h"]])

# A test program's own files are built without UndefinedBehaviorSanitizer's
# pointer checks (null, alignment, vptr, function), which were a third of their
# compile; the libraries they test keep every check. Only with clang: GCC's
# test programs share the libraries' precompiled header, so their flags must match.
function(duplexion_test_code target)
  if(DUPLEXION_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -fno-sanitize=null,alignment,vptr,function)
  endif()
endfunction()

# The target whose precompiled header `target` reuses: std, registry, test
# (std and GoogleTest), bars (std and the toolbar headers) or barstest (both).
function(duplexion_pch target kind)
  if(NOT DUPLEXION_PCH)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND kind MATCHES "^(test|bars|barstest)$")
    set(kind std)
  endif()
  set(provider duplexion_pch_${kind})
  if(NOT TARGET ${provider})
    add_library(${provider} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
    target_include_directories(${provider} PRIVATE ${PROJECT_SOURCE_DIR})
    if(kind STREQUAL "std")
      set(headers ${DUPLEXION_PCH_STD})
    elseif(kind STREQUAL "registry")
      set(headers ${DUPLEXION_PCH_STD} [["platform/classes/typinfo.h"]])
    elseif(kind STREQUAL "test")
      set(headers ${DUPLEXION_PCH_STD} <gtest/gtest.h>)
    elseif(kind STREQUAL "bars")
      set(headers ${DUPLEXION_PCH_STD} ${DUPLEXION_PCH_BARS})
    elseif(kind STREQUAL "barstest")
      set(headers ${DUPLEXION_PCH_STD} <gtest/gtest.h> ${DUPLEXION_PCH_BARS})
    else()
      message(FATAL_ERROR "unknown precompiled header ${kind}")
    endif()
    target_precompile_headers(${provider} PRIVATE ${headers})
    if(kind MATCHES "test$")
      target_link_libraries(${provider} PRIVATE GTest::gtest)
      duplexion_test_code(${provider})
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${provider})
endfunction()

# One static library per folder: every .cpp in the folder (and in the
# sub-folders named by SUBDIRS) belongs to it.
# Includes are written from the tree's root: #include "platform/rtl/types.h".
# A folder without sources yet becomes an interface library, so the tree always configures.
function(duplexion_library name)
  cmake_parse_arguments(ARG "" "PCH" "DEPS;PRIVATE_DEPS;SUBDIRS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # A library kept in folders by concern is still one library.
  foreach(dir IN LISTS ARG_SUBDIRS)
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND srcs ${more})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    if(ARG_PCH)
      duplexion_pch(${name} ${ARG_PCH})
    elseif(name STREQUAL "platform_classes" OR name STREQUAL "platform_vcl")
      duplexion_pch(${name} registry)
    else()
      duplexion_pch(${name} std)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# The headers of a library that `target` loads at run time rather than links:
# its include folders and compile flags, none of its link items.
function(duplexion_compile_only target imported)
  target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:${imported},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:${imported},INTERFACE_COMPILE_OPTIONS>)
  target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${imported},INTERFACE_COMPILE_DEFINITIONS>)
endfunction()

# The soname recorded in a shared library (the name the runtime package
# installs and a linked program would ask for), read from the library the
# linker would have used: libcurl.so -> libcurl.so.4.
function(duplexion_soname out library)
  get_filename_component(real "${library}" REALPATH)
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${real}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT dump MATCHES "SONAME[ \t]+([^ \t\r\n]+)")
    message(FATAL_ERROR "no soname found in ${real} (objdump: ${CMAKE_OBJDUMP})")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The program's tens of thousands of relative relocations (vtables and the
# like) packed into a few kilobytes, so that the loader no longer reads a
# megabyte of them at every start. Only GNU ld writes them in the form the C
# library's loader takes; a toolchain without it links as before.
include(CheckLinkerFlag)
set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=bfd)
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" DUPLEXION_HAVE_PACKED_RELOCS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
function(duplexion_program_link name)
  # Not for the sanitized builds: their start-up is not what is measured, and
  # GNU ld links them several times slower than lld.
  if(DUPLEXION_HAVE_PACKED_RELOCS AND NOT DUPLEXION_SANITIZE AND NOT DUPLEXION_TSAN)
    target_link_options(${name} PRIVATE -fuse-ld=bfd "LINKER:-z,pack-relative-relocs")
  endif()
endfunction()

# Test programs start once per test case: as position-dependent executables the
# loader has no relocations to apply to them, which halves a sanitized start-up.
function(duplexion_test_link name)
  target_link_options(${name} PRIVATE -no-pie)
endfunction()

# Registers a test program with ctest. Each case in a process of its own costs a
# sanitized start-up per case (most of a case's time), so by default a process
# runs a few GoogleTest suites in the program's order, as they run when the
# program is run by hand. The suites named in ALONE (the slow ones, and those
# that drive the whole viewer) run in a process of their own each, so that
# they spread over the processors; "Suite=seconds" gives the suite's rough
# length in a sanitized run, and ctest starts the longest first. Configure
# with DUPLEXION_TEST_SUITES_PER_PROCESS=1 for a process per suite, or
# DUPLEXION_TEST_PER_CASE=ON for a process per case, to find a case that
# depends on another's leftovers.
option(DUPLEXION_TEST_PER_CASE "One ctest test and process per GoogleTest case" OFF)
set(DUPLEXION_TEST_SUITES_PER_PROCESS 8 CACHE STRING "GoogleTest suites run by one ctest test and process")
function(duplexion_register_tests name)
  cmake_parse_arguments(ARG "" "" "PROPERTIES;ALONE" ${ARGN})
  if(DUPLEXION_TSAN)
    get_property(filter GLOBAL PROPERTY DX_THREAD_FILTER_${name})
    add_test(NAME tsan.${name} COMMAND ${name} --gtest_filter=${filter} --gtest_brief=1)
    # A filter that no longer picks a test would pass while checking nothing.
    set_tests_properties(tsan.${name} PROPERTIES ${ARG_PROPERTIES}
      FAIL_REGULAR_EXPRESSION "] 0 tests from 0 test suites ran"
      ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
    return()
  endif()
  if(DUPLEXION_TEST_PER_CASE)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES ${ARG_PROPERTIES})
    return()
  endif()
  set(props "")
  foreach(p IN LISTS ARG_PROPERTIES)
    string(APPEND props " [==[${p}]==]")
  endforeach()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  file(GENERATE OUTPUT "${script}" CONTENT
"set(DX_PROGRAM [==[${name}]==])
set(DX_EXE [==[$<TARGET_FILE:${name}>]==])
set(DX_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(DX_PROPERTIES${props})
set(DX_SUITES_PER_PROCESS ${DUPLEXION_TEST_SUITES_PER_PROCESS})
set(DX_ALONE [==[${ARG_ALONE}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# A test program's tests that start threads (tests/thread_tests.cmake): the
# files of tests/<folder> that hold them and the filter that picks them.
function(duplexion_thread_tests name)
  cmake_parse_arguments(ARG "" "FILTER" "FILES" ${ARGN})
  set_property(GLOBAL PROPERTY DX_THREAD_FILES_${name} ${ARG_FILES})
  set_property(GLOBAL PROPERTY DX_THREAD_FILTER_${name} "${ARG_FILTER}")
endfunction()

# The sources of test program `name`: every *.cpp in the current folder, or
# with DUPLEXION_TSAN only the files of its thread tests and the folder's
# files that hold no tests (environments, fixtures); none when it has none.
function(duplexion_test_sources name out)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(DUPLEXION_TSAN)
    get_property(files GLOBAL PROPERTY DX_THREAD_FILES_${name})
    if(NOT files)
      set(${out} "" PARENT_SCOPE)
      return()
    endif()
    list(TRANSFORM files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    foreach(src IN LISTS srcs)
      file(STRINGS ${src} tests REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|INSTANTIATE_[A-Z_]*)\\(")
      if(NOT tests)
        list(APPEND files ${src})
      endif()
    endforeach()
    set(srcs ${files})
  endif()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# One test program per layer folder, every *.cpp in tests/<folder>.
set(DUPLEXION_SHARED_TESTDATA "${PROJECT_SOURCE_DIR}/../shared/testdata" CACHE PATH
    "Real sample files; tests that need them skip when absent")
function(duplexion_test_program name)
  cmake_parse_arguments(ARG "" "PCH" "DEPS;ALONE" ${ARGN})
  if(NOT ARG_PCH)
    set(ARG_PCH test)
  endif()
  duplexion_test_sources(${name} srcs)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} duplexion_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  duplexion_pch(${name} ${ARG_PCH})
  duplexion_test_code(${name})
  duplexion_test_link(${name})
  duplexion_register_tests(${name} ALONE ${ARG_ALONE})
endfunction()

# Compiles files into a target as data: `extern const uint8_t* const <name>[]`
# and `extern const uint32_t <name>Sizes[]`, in the order given.
function(duplexion_embed target name)
  set(files "")
  foreach(f ${ARGN})
    list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  string(REPLACE ";" "|" list "${files}")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} "-DFILES=${list}" -DNAME=${name} -DOUT=${out} -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/embed.cmake VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
