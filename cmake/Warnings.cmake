# SPDX-License-Identifier: GPL-3.0-or-later
# Project-wide compiler settings: warnings on, strict Qt string handling
# (text meets bytes only through an explicit encoding), optional sanitizers.
add_compile_options(-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual)
if(TACTIKO_WERROR)
  add_compile_options(-Werror)
endif()
# The program's own sources (src/) also build with the strict Qt string
# defines, set in src/CMakeLists.txt; tests may use plain literals.
add_compile_definitions(QT_NO_FOREACH QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
if(TACTIKO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
