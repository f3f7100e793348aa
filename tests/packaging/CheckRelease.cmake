# SPDX-License-Identifier: GPL-3.0-or-later
# Fails unless the first <release> of METAINFO (the newest, as AppStream lists them) is VERSION.
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${METAINFO}" releases REGEX "<release ")
list(GET releases 0 newest)
if(NOT newest MATCHES "version=\"([^\"]+)\"")
  message(FATAL_ERROR "${METAINFO} lists no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "the newest release of ${METAINFO} is ${CMAKE_MATCH_1}, the project's "
                      "version is ${VERSION}: add a <release> for ${VERSION} at the top")
endif()
