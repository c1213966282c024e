# SPDX-License-Identifier: GPL-3.0-or-later
# add_qt_test(NAME name SOURCES ... [LIBS ...] [LABELS ...])
# Builds one Qt Test executable and registers it with CTest. Every test runs
# offscreen, with its own throw-away HOME/XDG folders so that no test ever
# touches the real user's settings or data (on Windows, Qt's test mode: see
# tests/support/windowstests.cpp). Tests labelled "gui" get the window tests'
# shared set-up (tests/support/windowtest.h).
function(add_qt_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(WIN32)
    target_sources(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/windowstests.cpp)
    target_compile_definitions(${T_NAME} PRIVATE TACTIKO_TEST_NAME="${T_NAME}")
  endif()
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test tactiko_testsupport ${T_LIBS})
  if("gui" IN_LIST T_LABELS)
    target_link_libraries(${T_NAME} PRIVATE tactiko_windowtestsupport)
  endif()
  target_compile_definitions(${T_NAME} PRIVATE
    TACTIKO_SHARED_DIR="${CMAKE_SOURCE_DIR}/../shared"
    TACTIKO_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(sandbox "${CMAKE_BINARY_DIR}/test-home/${T_NAME}")
  set(timeout 300)
  if(WIN32)
    set(timeout 900) # under Wine, synced writes on a busy disk take many times longer
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${timeout}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${sandbox};XDG_CONFIG_HOME=${sandbox}/config;XDG_DATA_HOME=${sandbox}/data;XDG_CACHE_HOME=${sandbox}/cache;TACTIKO_DATA_DIR=")
endfunction()
