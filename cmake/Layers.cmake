# SPDX-License-Identifier: GPL-3.0-or-later
# The layers of src/, lowest first. A subsystem builds on the subsystems of
# lower lines only; those of one line are siblings and never use each other.
# Within a subsystem, widgets/ and cli/ build on its core/, and a core never
# uses widgets (of its own subsystem or any other). Widgets may use lower
# widgets; common/widgets is the lowest of them.
#
# Read by src/CMakeLists.txt, which refuses a library linked against one that
# is not below it, and by scripts/check-layers.cmake, which reads every
# #include of src/ against the same order.
set(TACTIKO_LAYERS
  "common"
  "unitdb pictures"
  "editor extract"
  "aiscript maps"
  "exchange"
  "profiles"
  "app")

# tactiko_layer_of(<subsystem> <out>): the line of `subsystem` (0 for the
# lowest), or -1 for a subsystem not in the order.
function(tactiko_layer_of subsystem out)
  set(line 0)
  foreach(members IN LISTS TACTIKO_LAYERS)
    string(REPLACE " " ";" members "${members}")
    if(subsystem IN_LIST members)
      set(${out} ${line} PARENT_SCOPE)
      return()
    endif()
    math(EXPR line "${line} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

# tactiko_use_problem(<from> <to> <out>): whether the part `from` may use the
# part `to`, each given as "subsystem/kind" (kind: core, cli, widgets, or
# program for an executable). Sets `out` to "" when it may, else to the reason.
function(tactiko_use_problem from to out)
  string(REPLACE "/" ";" from_parts "${from}")
  string(REPLACE "/" ";" to_parts "${to}")
  list(GET from_parts 0 from_sub)
  list(GET from_parts 1 from_kind)
  list(GET to_parts 0 to_sub)
  list(GET to_parts 1 to_kind)
  tactiko_layer_of(${from_sub} from_line)
  tactiko_layer_of(${to_sub} to_line)
  set(problem "")
  if(from_line LESS 0)
    set(problem "${from_sub} is not in the order of layers (cmake/Layers.cmake)")
  elseif(to_line LESS 0)
    set(problem "${to_sub} is not in the order of layers (cmake/Layers.cmake)")
  elseif(to_kind STREQUAL "program")
    set(problem "${to} is a program, which nothing builds on")
  elseif(from_sub STREQUAL to_sub)
    if(NOT from_kind STREQUAL "program" AND NOT from_kind STREQUAL to_kind AND NOT to_kind STREQUAL "core")
      set(problem "${from} may use only ${from_sub}/core of its own subsystem")
    endif()
  elseif(NOT to_line LESS from_line)
    if(to_line EQUAL from_line)
      set(problem "${to_sub} is a sibling of ${from_sub}, not below it")
    else()
      set(problem "${to_sub} is above ${from_sub}")
    endif()
  elseif(to_kind STREQUAL "cli")
    set(problem "the commands (${to}) are no library for other subsystems")
  elseif(to_kind STREQUAL "widgets" AND NOT from_kind STREQUAL "widgets" AND NOT from_kind STREQUAL "program")
    set(problem "a ${from_kind} part uses no widgets")
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()
