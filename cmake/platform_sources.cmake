# Platform code is split by file: foo_unix.cpp and foo_win.cpp beside foo.h. A room names its
# platform files here; the host's set is compiled, and the other set is recorded on the target
# so that the Windows syntax check (cmake/windows_check.cmake) can check the Windows files on
# any host.
#
#     calvento_platform_sources(heater_link UNIX stop_signals_unix.cpp WINDOWS stop_signals_win.cpp)
function(calvento_platform_sources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "UNIX;WINDOWS")
  if(WIN32)
    target_sources(${target} PRIVATE ${arg_WINDOWS})
  else()
    target_sources(${target} PRIVATE ${arg_UNIX})
  endif()
  foreach(kind UNIX WINDOWS)
    set(files)
    foreach(file IN LISTS arg_${kind})
      list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
    set_property(TARGET ${target} APPEND PROPERTY CALVENTO_${kind}_SOURCES ${files})
  endforeach()
endfunction()
