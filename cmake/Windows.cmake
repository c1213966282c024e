# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows program: its icon and version in the executable, the toolbar
# pictures without Qt's SVG module, and a folder that runs as it is unzipped
# (the program, the DLLs it needs beside it, the README and the licences).

set(TACTIKO_WINDOWS_LICENCES "" CACHE PATH
    "A folder of licence texts of the libraries the package ships, installed as licences/")

# Qt's SVG module is not part of the Windows build: every SVG of the resource
# file goes in as a PNG picture rendered at build time, under the name the
# code loads (pictures are told apart by their content, not their name).
function(tactiko_windows_resources target qrc)
  get_filename_component(qrc_dir ${qrc} DIRECTORY)
  file(READ ${qrc} text)
  string(REGEX MATCHALL "<file>[^<]+</file>" entries "${text}")
  set(files)
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "</?file>" "" name "${entry}")
    set(path ${qrc_dir}/${name})
    if(name MATCHES "\\.svg$")
      # Toolbar pictures at twice their 16 px for high-density screens; the
      # window's icon large enough for every size Windows shows it at.
      set(size 32)
      if(name MATCHES "tactiko\\.svg$")
        set(size 256)
      endif()
      set(png ${CMAKE_CURRENT_BINARY_DIR}/pictures/${name}.png)
      get_filename_component(png_dir ${png} DIRECTORY)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${png_dir}
        COMMAND ${demogen} --png ${size} ${path} ${png}
        DEPENDS ${demogen} ${path}
        COMMENT "Rendering ${name}")
      set(path ${png})
    endif()
    set_source_files_properties(${path} PROPERTIES QT_RESOURCE_ALIAS ${name})
    list(APPEND files ${path})
  endforeach()
  set_source_files_properties(${qrc} PROPERTIES SKIP_AUTORCC ON)
  qt_add_resources(${target} resources PREFIX "/" FILES ${files})
endfunction()

# The MinGW runtime DLLs the program and Qt link against, found beside the compiler's libraries.
function(tactiko_mingw_runtime out)
  set(dlls)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      get_filename_component(compiler_dir ${CMAKE_CXX_COMPILER} DIRECTORY)
      set(path ${compiler_dir}/${dll})
    endif()
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "The MinGW runtime's ${dll} is not found (${CMAKE_CXX_COMPILER} -print-file-name)")
    endif()
    get_filename_component(path ${path} REALPATH)
    list(APPEND dlls ${path})
  endforeach()
  set(${out} ${dlls} PARENT_SCOPE)
endfunction()

function(tactiko_windows_program target)
  # The program icon and version, from a resource script.
  set(ico ${CMAKE_CURRENT_BINARY_DIR}/tactiko.ico)
  add_custom_command(OUTPUT ${ico}
    COMMAND ${demogen} --ico ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/tactiko.svg ${ico}
    DEPENDS ${demogen} ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/tactiko.svg
    COMMENT "Rendering the Windows icon")
  set(TACTIKO_ICO ${ico})
  string(REPLACE "." "," TACTIKO_VERSION_COMMAS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
  configure_file(${PROJECT_SOURCE_DIR}/src/app/packaging/tactiko.rc.in ${CMAKE_CURRENT_BINARY_DIR}/tactiko.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/tactiko.rc)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/tactiko.rc PROPERTIES OBJECT_DEPENDS ${ico})

  tactiko_windows_resources(tactiko_app_widgets ${CMAKE_CURRENT_SOURCE_DIR}/resources/resources.qrc)

  # The folder a player unzips: everything beside the program, Qt's plugins
  # in the subfolders Qt looks for them in.
  install(TARGETS ${target} RUNTIME DESTINATION .)
  install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets> DESTINATION .)
  install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
  install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
  install(FILES $<TARGET_FILE:Qt6::QICOPlugin> DESTINATION imageformats)
  if(MINGW)
    tactiko_mingw_runtime(runtime)
    install(FILES ${runtime} DESTINATION .)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  if(TACTIKO_WINDOWS_LICENCES)
    install(DIRECTORY ${TACTIKO_WINDOWS_LICENCES}/ DESTINATION licences)
  endif()

  # Stripped: symbols are no use to a player and triple the size.
  get_filename_component(compiler_name ${CMAKE_CXX_COMPILER} NAME)
  string(REGEX REPLACE "g\\+\\+(-posix|-win32)?(\\.exe)?$" "strip" strip_name ${compiler_name})
  get_filename_component(compiler_dir ${CMAKE_CXX_COMPILER} DIRECTORY)
  find_program(TACTIKO_STRIP NAMES ${strip_name} HINTS ${compiler_dir} NO_CACHE)
  if(MINGW AND TACTIKO_STRIP)
    install(CODE "
      file(GLOB_RECURSE binaries \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\"
                                 \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.exe\")
      foreach(binary IN LISTS binaries)
        execute_process(COMMAND \"${TACTIKO_STRIP}\" --strip-unneeded \"\${binary}\" RESULT_VARIABLE failed)
        if(failed)
          message(FATAL_ERROR \"Cannot strip \${binary}\")
        endif()
      endforeach()")
  endif()
endfunction()
