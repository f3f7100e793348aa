# SPDX-License-Identifier: GPL-3.0-or-later
# libFuzzer targets, clang only. The core is built with the fuzzer's coverage instrumentation too,
# so the fuzzer sees which branches of the readers each input reaches.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzz targets need clang: configure with the fuzz preset "
                      "or -DCMAKE_CXX_COMPILER=clang++-14")
endif()
foreach(layer IN ITEMS util geo edi check stats contest load)
  target_compile_options(torvix_${layer} PRIVATE -fsanitize=fuzzer-no-link)
endforeach()

# torvix_add_fuzzer(name source...): a libFuzzer program on the core.
function(torvix_add_fuzzer name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE torvix_core torvix_options)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
