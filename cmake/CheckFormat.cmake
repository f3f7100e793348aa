# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ source of the project is not laid out as .clang-format says, naming the files.
#   cmake -DCLANG_FORMAT=<clang-format> -DSOURCE_DIR=<the project> -P CheckFormat.cmake
cmake_minimum_required(VERSION 3.25)
set(folders util geo edi check adif stats contest load report app cli wasm tests bench fuzz
            packaging)
set(files "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  list(APPEND files ${found})
endforeach()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files}
                RESULT_VARIABLE result ERROR_VARIABLE said OUTPUT_QUIET)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]*error: code should be clang-formatted" lines "${said}")
  list(REMOVE_DUPLICATES lines)
  string(JOIN "\n" shown ${lines})
  message(FATAL_ERROR "Sources not laid out as .clang-format says (run clang-format -i):\n${shown}")
endif()
message(STATUS "every C++ source is laid out as .clang-format says")
