# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzz build (TACTIKO_FUZZ, clang only): every source gets libFuzzer's
# coverage hooks and the address and undefined-behaviour sanitizers; only
# the fuzz targets link libFuzzer's main.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "TACTIKO_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
add_link_options(-fsanitize=address,undefined)
