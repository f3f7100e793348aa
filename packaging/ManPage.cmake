# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a built program's manual page with help2man from its --help and --version, plain for the
# tests and compressed (gzip -9n, as Debian ships them) for the installation.
#   cmake -DPROGRAM=... -DNAME=... -DSUMMARY=... -DDATE=YYYY-MM-DD -DINCLUDE=FILE
#         [-DSYNOPSIS=FILE] -DLOCALES=DIR -DOUTPUT=... -P ManPage.cmake
#
# help2man takes its section names ("NOM", "EXEMPLES", "VOIR AUSSI") and its reading of
# "Usage :" from its French translation, which needs the fr_FR.UTF-8 locale: C.UTF-8 leaves them
# English and the usage unread. LOCALES holds that locale, compiled by the build. The programs run under
# C.UTF-8 and without a display, so that their help does not depend on the builder either.
cmake_minimum_required(VERSION 3.25)
get_filename_component(work "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${work}")
foreach(option help version)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8 --unset=DISPLAY --unset=WAYLAND_DISPLAY
            "${PROGRAM}" --${option}
    OUTPUT_VARIABLE ${option}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --${option} failed: ${result}")
  endif()
endforeach()

# With a synopsis of its own (the commands' usages, made from their rows), the help's usage
# block is left out: help2man reads one usage line and its "ou :" continuations, not the
# aligned lines of the help.
set(includes --include "${INCLUDE}")
if(SYNOPSIS)
  string(FIND "${help}" "\n\n" end)
  math(EXPR end "${end} + 2")
  string(SUBSTRING "${help}" ${end} -1 help)
  list(APPEND includes --include "${SYNOPSIS}")
endif()

# help2man runs a program; this one answers with what the real one printed.
set(served "${OUTPUT}.served")
file(MAKE_DIRECTORY "${served}")
# The NAME line from an include file rather than --name: help2man takes its arguments for
# Latin-1 and would write the summary's accents encoded twice ("contrÃ´le").
file(WRITE "${served}/name.h2m" "[NOM]\n${NAME} \\- ${SUMMARY}\n")
list(APPEND includes --include "${served}/name.h2m")
file(WRITE "${served}/help" "${help}")
file(WRITE "${served}/version" "${version}")
file(WRITE "${served}/${NAME}"
     "#!/bin/sh\ncase \"$1\" in\n--help) exec cat '${served}/help' ;;\n"
     "--version) exec cat '${served}/version' ;;\nesac\nexit 2\n")
file(CHMOD "${served}/${NAME}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The page's date is the release's, whatever the day of the build.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" matched "${DATE}")
execute_process(COMMAND date -u -d "${DATE}" +%s OUTPUT_VARIABLE epoch
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT matched)
  message(FATAL_ERROR "not a date: ${DATE}")
endif()

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "LOCPATH=${LOCALES}" LC_ALL=fr_FR.UTF-8
          "SOURCE_DATE_EPOCH=${epoch}"
          help2man --no-info --locale=fr_FR.UTF-8 --section=1 --manual=Commandes
          ${includes} "${served}/${NAME}"
  OUTPUT_VARIABLE page
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "help2man failed on ${NAME} (${result}): ${errors}")
endif()
# The page's text is UTF-8 (accents, « »): its first line says so, for man's preconv.
file(WRITE "${OUTPUT}" "'\\\" -*- coding: UTF-8 -*-\n${page}")
file(REMOVE_RECURSE "${served}")
execute_process(COMMAND gzip -9nf -k "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${OUTPUT}: ${result}")
endif()
