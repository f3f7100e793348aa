# SPDX-License-Identifier: GPL-3.0-or-later
# One interface target carries the language standard, the warnings and Qt's safety defines.
# Every target of the project links it; -Werror comes from CI's flags, not from here.
add_library(torvix_options INTERFACE)
target_compile_features(torvix_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(torvix_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wconversion -Wsign-conversion)
target_compile_definitions(torvix_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT QT_NO_KEYWORDS)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()
