# Writes the package's changelog in Debian's format from CHANGELOG.md: one entry for each
# released version (a heading "## VERSION — YYYY-MM-DD"), its items being the bold titles of
# the release's list.
# Usage: cmake -DINPUT=CHANGELOG.md -DOUTPUT=changelog -DMAINTAINER="Name <mail>" -P <this file>
file(STRINGS ${INPUT} lines ENCODING UTF-8)

set(text "")
set(version "")
function(flush_entry)
  if(version STREQUAL "")
    return()
  endif()
  execute_process(COMMAND date -R -u -d "${date} 12:00" OUTPUT_VARIABLE stamp
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(entry "calvento (${version}) unstable; urgency=medium\n\n")
  foreach(item IN LISTS items)
    string(APPEND entry "  * ${item}\n")
  endforeach()
  string(APPEND entry "\n -- ${MAINTAINER}  ${stamp}\n\n")
  set(text "${text}${entry}" PARENT_SCOPE)
endfunction()

foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9][0-9.]*) — ([0-9-]+)")
    flush_entry()
    set(version ${CMAKE_MATCH_1})
    set(date ${CMAKE_MATCH_2})
    set(items "")
  elseif(line MATCHES "^## ")
    flush_entry()
    set(version "")
  elseif(NOT version STREQUAL "" AND line MATCHES "^- \\*\\*([^*]+)\\*\\*")
    string(REGEX REPLACE "[.]$" "" title "${CMAKE_MATCH_1}")
    string(REPLACE "`" "" title "${title}")
    list(APPEND items "${title}")
  endif()
endforeach()
flush_entry()
file(WRITE ${OUTPUT} "${text}")
