# A toolchain file for building the Windows programs with MinGW-w64 (64-bit).
#
# Cross-building on Linux needs a Qt for Windows built for MinGW (the Windows prefix in
# QT_WINDOWS) and a host Qt of the same version for moc, rcc and the translation tools:
#     cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#           -DCMAKE_PREFIX_PATH=$QT_WINDOWS -DQT_HOST_PATH=/usr -DCMAKE_BUILD_TYPE=Release
# On Windows it picks the MinGW of Qt's own installer from PATH (docs/windows.md).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# Debian names the compiler with its thread model; other builds of MinGW leave it out, and on
# Windows itself the compiler is plain g++.
set(cxx_names x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
set(cc_names x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-gcc)
if(CMAKE_HOST_WIN32)
  list(APPEND cxx_names g++)
  list(APPEND cc_names gcc)
endif()
find_program(CALVENTO_MINGW_CXX NAMES ${cxx_names} REQUIRED)
find_program(CALVENTO_MINGW_CC NAMES ${cc_names})
find_program(CALVENTO_MINGW_RC NAMES x86_64-w64-mingw32-windres windres)
set(CMAKE_CXX_COMPILER ${CALVENTO_MINGW_CXX})
if(CALVENTO_MINGW_CC)
  set(CMAKE_C_COMPILER ${CALVENTO_MINGW_CC})
endif()
if(CALVENTO_MINGW_RC)
  set(CMAKE_RC_COMPILER ${CALVENTO_MINGW_RC})
endif()

if(NOT CMAKE_HOST_WIN32)
  # Libraries and headers come from the Windows prefixes (the MinGW runtime, Qt for Windows);
  # programs (the host Qt's tools) from the host.
  set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CMAKE_PREFIX_PATH})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
endif()
