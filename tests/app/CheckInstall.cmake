# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh folder and checks that a desktop finds the program there: both
# executables, the .desktop file that starts the window, and its icon.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/Torvix_Statistiques bin/torvix-stats
             share/applications/torvix-statistiques.desktop
             share/icons/hicolor/128x128/apps/torvix-statistiques.png)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(STRINGS "${PREFIX}/share/applications/torvix-statistiques.desktop" entry)
foreach(line "Type=Application" "Exec=Torvix_Statistiques %f" "Icon=torvix-statistiques"
             "Name=Torvix Statistiques")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "the .desktop file lacks ${line}")
  endif()
endforeach()
list(FILTER entry INCLUDE REGEX "^Categories=(.*;)?HamRadio;")
if(NOT entry)
  message(FATAL_ERROR "the .desktop file is not in the HamRadio category")
endif()
file(REMOVE_RECURSE "${PREFIX}")
