# SPDX-License-Identifier: GPL-3.0-or-later
# libFuzzer targets, clang only. The core is built with the fuzzer's coverage instrumentation too,
# so the fuzzer sees which branches of the readers each input reaches (the ADIF reader's too).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzz targets need clang: configure with the fuzz preset "
                      "or -DCMAKE_CXX_COMPILER=clang++-14")
endif()

# Two parts of clang's usual fuzzer coverage are left out, as they cost much and lead little here:
# the standard library's out-of-line functions (fuzz/untraced.txt), and the tracing of integer
# compares, which feeds libFuzzer the binary values of integers that never appear as such in text
# logs while its callbacks cost a fifth of every input; the compares of byte strings still reach
# libFuzzer through its memcmp and strcmp hooks.
set(TORVIX_FUZZ_COVERAGE -fno-sanitize-coverage=trace-cmp
    "-fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/untraced.txt")
foreach(layer IN ITEMS util geo edi check stats contest load adif)
  target_compile_options(torvix_${layer} PRIVATE -fsanitize=fuzzer-no-link ${TORVIX_FUZZ_COVERAGE})
endforeach()

# torvix_add_fuzzer(name source...): a libFuzzer program on the core.
function(torvix_add_fuzzer name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE torvix_core torvix_options)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${TORVIX_FUZZ_COVERAGE})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
