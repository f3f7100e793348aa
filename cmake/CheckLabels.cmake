# SPDX-License-Identifier: GPL-3.0-or-later
# Fails unless every test of the build tree at BUILD_DIR carries exactly one of the labels that
# choose a loop (fast, window, package, fuzz, wasm): a test without one is run by no loop but the whole
# one, and a test with two is run twice by scripts/test.sh's loops.
#   cmake -DCTEST=<ctest> -DBUILD_DIR=<build tree> -P CheckLabels.cmake
cmake_minimum_required(VERSION 3.25)
set(loops fast window package fuzz wasm)

# The names of the tests that `ctest -N` lists with the extra arguments given.
function(list_tests out)
  execute_process(COMMAND "${CTEST}" --test-dir "${BUILD_DIR}" -N ${ARGN}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "ctest -N ${ARGN} failed: ${result}")
  endif()
  string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" lines "${listing}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^Test +#[0-9]+: " "" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

list_tests(all)
list(LENGTH all total)
if(total EQUAL 0)
  message(FATAL_ERROR "no test listed in ${BUILD_DIR}")
endif()
foreach(loop IN LISTS loops)
  list_tests(in_${loop} -L "^${loop}$")
endforeach()

set(failures 0)
foreach(name IN LISTS all)
  set(labels "")
  foreach(loop IN LISTS loops)
    if(name IN_LIST in_${loop})
      list(APPEND labels ${loop})
    endif()
  endforeach()
  list(LENGTH labels count)
  if(NOT count EQUAL 1)
    message(SEND_ERROR "${name}: labelled '${labels}', not one of ${loops}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${total} tests without exactly one loop's label")
endif()
message(STATUS "${total} tests, each in one loop")
