cmake_policy(VERSION 3.25)
# Fails when a part includes a part it may not use. Run by the build
# (target `layering`) with -DSOURCE_DIR=<the project's root>, and optionally
# -DWIDGETS_DIR=<Qt's QtWidgets include folder> to refuse widget headers
# outside the window.
#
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

set(widget_headers "")
if(WIDGETS_DIR AND IS_DIRECTORY "${WIDGETS_DIR}")
  file(GLOB widget_headers RELATIVE "${WIDGETS_DIR}" "${WIDGETS_DIR}/Q*")
endif()

set(faults "")
foreach(part IN LISTS parts)
  # Every depth: a part's subfolders (formats/tiff/) are the part too.
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${part}/*.h" "${SOURCE_DIR}/${part}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include [\"<]")
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    foreach(line IN LISTS includes)
      if(line MATCHES "^#include \"([a-z_]+(/[a-z_]+)?)/[^/\"]+\"")
        set(target "${CMAKE_MATCH_1}")
        if(NOT target IN_LIST allowed_${part})
          # core/search/x.h names the part core/search; formats/x.h the part formats
          if(NOT (target MATCHES "^(core/[a-z]+|formats|files|cli|window|app)$"))
            string(REGEX REPLACE "/.*" "" target "${target}")
          endif()
          if(NOT target IN_LIST allowed_${part})
            list(APPEND faults "${name}: ${line} (${part} may not use ${target})")
          endif()
        endif()
      elseif(line MATCHES "^#include <(Qt[A-Za-z]*/)?(Q[A-Za-z]*)>")
        set(header "${CMAKE_MATCH_2}")
        if(part IN_LIST without_qt)
          list(APPEND faults "${name}: ${line} (${part} is plain C++, without Qt)")
        elseif(part IN_LIST without_widgets AND (header IN_LIST widget_headers OR CMAKE_MATCH_1 STREQUAL "QtWidgets/"))
          list(APPEND faults "${name}: ${line} (${part} may not use Qt Widgets)")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layering:\n  ${text}")
endif()
