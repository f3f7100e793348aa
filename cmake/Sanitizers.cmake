# SPDX-License-Identifier: GPL-3.0-or-later
# Sanitizers behind one option: TORVIX_SANITIZE=address,undefined (any list -fsanitize takes).
set(TORVIX_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")
if(TORVIX_SANITIZE)
  target_compile_options(torvix_options INTERFACE
    -fsanitize=${TORVIX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(torvix_options INTERFACE -fsanitize=${TORVIX_SANITIZE})
endif()

# Debian's hardening flags, which a sanitizer build refuses.
include(DebianBuildFlags)
