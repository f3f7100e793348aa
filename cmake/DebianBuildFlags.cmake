# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's own compiler and linker flags, as a Debian package is built with them: dpkg-buildflags
# with every hardening feature on (stack protector, _FORTIFY_SOURCE, read-only relocations bound
# at start-up, position-independent executables), read at configure time. The package build and
# the ci preset turn it on. _FORTIFY_SOURCE and AddressSanitizer do not mix, so a sanitizer build
# refuses it; without dpkg-buildflags (package dpkg-dev) the build goes on without them.
option(TORVIX_DEBIAN_BUILDFLAGS
       "Build with dpkg-buildflags' CPPFLAGS, CXXFLAGS and LDFLAGS, hardening=+all" OFF)
if(TORVIX_DEBIAN_BUILDFLAGS)
  if(TORVIX_SANITIZE)
    message(FATAL_ERROR "TORVIX_DEBIAN_BUILDFLAGS and TORVIX_SANITIZE do not mix "
                        "(_FORTIFY_SOURCE against AddressSanitizer): turn one off")
  endif()
  find_program(TORVIX_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT TORVIX_DPKG_BUILDFLAGS)
    message(WARNING "dpkg-buildflags is missing (Debian package dpkg-dev; scripts/setup.sh "
                    "installs it): building without Debian's hardening flags")
  else()
    # Run from the source folder, so that -ffile-prefix-map writes its paths as "." in the
    # debugging information, whichever folder the tree is in.
    set(torvix_debian_flags)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                "${TORVIX_DPKG_BUILDFLAGS}" --get ${kind}
        WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed: ${status}")
      endif()
      separate_arguments(flags UNIX_COMMAND "${flags}")
      if(kind STREQUAL "LDFLAGS")
        add_link_options(${flags})
      else()
        add_compile_options(${flags})
      endif()
      string(JOIN " " shown ${flags})
      list(APPEND torvix_debian_flags "${kind}: ${shown}")
    endforeach()
    list(JOIN torvix_debian_flags "; " shown)
    message(STATUS "Debian build flags: ${shown}")
  endif()
endif()
