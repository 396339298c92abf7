# The Windows syntax check: every source that a Windows build compiles, read by the MinGW
# cross-compiler against Qt's own headers (which detect the platform from the compiler), with
# our warnings as errors. Nothing links and nothing runs; docs/windows.md says what that proves.
#
# This file writes, into windows-check/ in the build tree, what scripts/windows-check.sh needs:
#   sources.txt    target <TAB> source, for every .cpp of the Windows build
#   left-out.txt   source <TAB> why, for every .cpp that the Windows build leaves out
#   <target>.includes   the include folders of each target, one a line
#   config.sh      the source tree, the compiler and the warning flags
# It needs common_areas and unix_areas from the top-level list.

set(windows_check_dir ${CMAKE_BINARY_DIR}/windows-check)
set(windows_sources "")
set(windows_left_out "")

# The .cpp files of a target as absolute paths, leaving out what the build generates (rcc, moc).
function(calvento_target_cpp_files target out)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(files "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} NORMALIZE generated)
    if(path MATCHES "\\.cpp$" AND NOT generated)
      list(APPEND files ${path})
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(calvento_area_targets area out)
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${area} PROPERTY BUILDSYSTEM_TARGETS)
  set(found "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      list(APPEND found ${target})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

foreach(area IN LISTS common_areas)
  calvento_area_targets(${area} targets)
  foreach(target IN LISTS targets)
    calvento_target_cpp_files(${target} files)
    get_target_property(unix_only ${target} CALVENTO_UNIX_SOURCES)
    get_target_property(windows_only ${target} CALVENTO_WINDOWS_SOURCES)
    foreach(path IN LISTS files windows_only)
      if(path AND NOT path IN_LIST unix_only)
        string(APPEND windows_sources "${target}\t${path}\n")
      endif()
    endforeach()
    foreach(path IN LISTS unix_only)
      if(path)
        string(APPEND windows_left_out "${path}\tUnix code; its Windows counterpart is built\n")
      endif()
    endforeach()
    file(GENERATE OUTPUT ${windows_check_dir}/${target}.includes
         CONTENT "$<JOIN:$<REMOVE_DUPLICATES:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>>,\n>\n")
  endforeach()
endforeach()

set(windows_left_out_reason_src/remote "the server (calvento-cli serve) is Unix only")
set(windows_left_out_reason_tools/virtual-heater "the virtual heater needs a pseudo-terminal")
foreach(area IN LISTS unix_areas)
  calvento_area_targets(${area} targets)
  foreach(target IN LISTS targets)
    calvento_target_cpp_files(${target} files)
    foreach(path IN LISTS files)
      string(APPEND windows_left_out "${path}\t${windows_left_out_reason_${area}}\n")
    endforeach()
  endforeach()
endforeach()

file(GENERATE OUTPUT ${windows_check_dir}/sources.txt CONTENT "${windows_sources}")
file(GENERATE OUTPUT ${windows_check_dir}/left-out.txt CONTENT "${windows_left_out}")
string(JOIN " " warning_flags ${CALVENTO_WARNING_FLAGS})
file(GENERATE OUTPUT ${windows_check_dir}/config.sh CONTENT
"source_dir='${CMAKE_SOURCE_DIR}'
binary_dir='${CMAKE_BINARY_DIR}'
compiler='x86_64-w64-mingw32-g++-posix'
warning_flags='${warning_flags}'
checked_folders='src'
")

add_test(NAME windows_syntax
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/windows-check.sh ${windows_check_dir})
set_tests_properties(windows_syntax PROPERTIES TIMEOUT 900 PROCESSORS 2)

# The check must read the sources as a Windows compiler does: a broken line in a Windows-only
# branch fails it, and the Unix branch of the same file is never read.
add_test(NAME windows_syntax_sees_windows_branches
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/windows-check.sh ${windows_check_dir}
                 ${CMAKE_SOURCE_DIR}/tests/windows/broken_on_windows.cpp)
set_tests_properties(windows_syntax_sees_windows_branches PROPERTIES
    TIMEOUT 300
    PASS_REGULAR_EXPRESSION "broken_on_windows\\.cpp:[0-9]+:[0-9]+: error: .undeclaredOnWindows. was not declared"
    FAIL_REGULAR_EXPRESSION "undeclaredOnUnix")
