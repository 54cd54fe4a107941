cmake_policy(VERSION 3.25)
# Fails when a file includes what its folder may not use. Run by the build
# (target `layering`) with -DSOURCE_DIR=<the project's root>, optionally
# -DWIDGETS_DIR=<Qt's QtWidgets include folder> to refuse widget headers
# outside the window, and -DPUBLIC_HEADERS=<a file setting public_<part> to
# each library's public headers> to refuse private headers from outside.
#
# Every file at every depth is checked: the parts' own, the tests, the
# benchmarks and the tools.

# Each part may include itself and the parts listed after it.
set(allowed_core/picture core/picture)
set(allowed_core/lists   core/lists core/picture)
set(allowed_core/search  core/search core/lists core/picture)
set(allowed_formats      formats core/picture)
set(allowed_files        files formats core/picture)
set(allowed_cli          cli files formats core/search core/lists core/picture)
set(allowed_window       window files formats core/search core/lists core/picture)
set(allowed_app          app cli window files formats core/search core/lists core/picture)
set(parts core/picture core/lists core/search formats files cli window app)
# Parts that must not see Qt at all, and parts that must not see its widgets.
set(without_qt core/picture core/lists core/search formats)
set(without_widgets files cli)

# A test of tests/<part>/ may use its part, the part's private headers, what
# the part may use, and these fixtures besides:
set(fixtures_core/search formats)  # the built-in picture's known squares
set(fixtures_formats files)        # the whole-file fuzz targets read through files/
# Benchmarks and tools measure or show the whole program: they may use every
# part but app (which is only main()).
set(allowed_bench ${allowed_app})
list(REMOVE_ITEM allowed_bench app)
set(allowed_tools ${allowed_bench})

set(widget_headers "")
if(WIDGETS_DIR AND IS_DIRECTORY "${WIDGETS_DIR}")
  file(GLOB widget_headers RELATIVE "${WIDGETS_DIR}" "${WIDGETS_DIR}/Q*")
endif()
# public_<part>: the headers, from the project's root, that a part's library
# gives others. A part without the list (not built in this configuration)
# is not checked for private headers.
if(PUBLIC_HEADERS AND EXISTS "${PUBLIC_HEADERS}")
  include("${PUBLIC_HEADERS}")
endif()

# The part that path (from the project's root) belongs to: the longest part
# that is a folder above it; empty for none.
function(part_of path out)
  set(found "")
  foreach(part IN LISTS parts)
    string(LENGTH "${part}" length)
    string(LENGTH "${found}" longest)
    if(path MATCHES "^${part}/" AND length GREATER longest)
      set(found "${part}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(faults "")
set(sources "")
foreach(top core formats files cli window app tests bench tools)
  file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${top}/*.h" "${SOURCE_DIR}/${top}/*.cpp")
  list(APPEND sources ${found})
endforeach()
foreach(name IN LISTS sources)
  # Who the file is: a part, a test of a part, a benchmark or a tool. A test
  # beside no part (tests/support/) helps tests of every part: as app.
  set(owner "")
  set(tested "")
  if(name MATCHES "^tests/(.*)")
    part_of("${CMAKE_MATCH_1}" tested)
    if(tested STREQUAL "")
      set(tested app)
    endif()
    set(allowed ${tested} ${allowed_${tested}} ${fixtures_${tested}})
  elseif(name MATCHES "^(bench|tools)/")
    set(allowed ${allowed_${CMAKE_MATCH_1}})
  else()
    part_of("${name}" owner)
    set(allowed ${allowed_${owner}})
  endif()

  file(STRINGS "${SOURCE_DIR}/${name}" includes REGEX "^#include [\"<]")
  foreach(line IN LISTS includes)
    if(line MATCHES "^#include \"([^\"]+)\"")
      set(header "${CMAKE_MATCH_1}")
      if(header MATCHES "^tests/")
        if(NOT name MATCHES "^tests/")
          list(APPEND faults "${name}: ${line} (only tests may use the tests' helpers)")
        endif()
        continue()
      endif()
      part_of("${header}" target)
      if(target STREQUAL "")
        if(header MATCHES "/")
          list(APPEND faults "${name}: ${line} (no part holds ${header})")
        endif()
        continue()  # a header beside the file, or generated
      endif()
      if(NOT target IN_LIST allowed)
        set(who "${owner}")
        if(tested)
          set(who "a test of ${tested}")
        elseif(who STREQUAL "")
          string(REGEX REPLACE "/.*" "" who "${name}")
        endif()
        list(APPEND faults "${name}: ${line} (${who} may not use ${target})")
      elseif(DEFINED public_${target} AND NOT header IN_LIST public_${target}
             AND NOT owner STREQUAL target AND NOT tested STREQUAL target)
        list(APPEND faults "${name}: ${line} (private to ${target})")
      endif()
    elseif(line MATCHES "^#include <(Qt[A-Za-z]*/)?(Q[A-Za-z]*)>")
      set(header "${CMAKE_MATCH_2}")
      if(owner IN_LIST without_qt)
        list(APPEND faults "${name}: ${line} (${owner} is plain C++, without Qt)")
      elseif(owner IN_LIST without_widgets AND (header IN_LIST widget_headers OR CMAKE_MATCH_1 STREQUAL "QtWidgets/"))
        list(APPEND faults "${name}: ${line} (${owner} may not use Qt Widgets)")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layering:\n  ${text}")
endif()
