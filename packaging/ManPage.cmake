# Runs a built program's --help and --version and writes its manual page from them, plain for
# the tests and compressed (gzip -9n, as Debian ships them) for the installation.
#   cmake -DPROGRAM=... -DNAME=... -DSUMMARY=... -DDATE=... -DMAKER=... -DOUTPUT=... [-DEXTRA=...]
#         -P ManPage.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(work "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${work}")
foreach(option help version)
  # The help must not depend on the builder's language or display.
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8 --unset=DISPLAY --unset=WAYLAND_DISPLAY
            "${PROGRAM}" --${option}
    OUTPUT_FILE "${OUTPUT}.${option}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --${option} failed: ${result}")
  endif()
endforeach()
set(extra)
if(EXTRA)
  set(extra --extra "${EXTRA}")
endif()
execute_process(
  COMMAND "${MAKER}" --name "${NAME}" --summary "${SUMMARY}" --date "${DATE}"
          --help "${OUTPUT}.help" --version "${OUTPUT}.version" ${extra} --output "${OUTPUT}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the manual page of ${NAME} could not be written: ${result}")
endif()
execute_process(COMMAND gzip -9nf -k "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${OUTPUT}: ${result}")
endif()
file(REMOVE "${OUTPUT}.help" "${OUTPUT}.version")
