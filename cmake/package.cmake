# The Debian package: cpack -G DEB in any build folder (the test suite makes it from build/).
# It installs under /usr what the install rules name: the programs, the desktop entry, the
# icons, the AppStream metainfo, the manual pages, the bash completion, the systemd user unit,
# the copyright, the changelog and the user guides. Its version is the project's.
include(GNUInstallDirs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME calvento)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Calvento)
set(CPACK_PACKAGE_CONTACT ${CALVENTO_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for Pyrolinea parking heaters")
# The extended description, in lines short enough for every package front end.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Talks to the controller of a fuel-fired Pyrolinea parking heater over a\n"
    "serial port. Three programs: calvento, the service window, starts and\n"
    "stops the heater, switches its components one at a time, watches its\n"
    "mode, and reads, changes, stores and factory-resets its tuning settings;\n"
    "calvento-cli drives the same heater from a terminal or a script; and\n"
    "calvento-cli serve offers it to a web page, an HTTP API and MQTT with\n"
    "Home Assistant discovery.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Stripping keeps the compilers' ident notes, which a package has no use for; drop them as
# Debian's own packaging does.
find_program(CALVENTO_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
if(CALVENTO_OBJCOPY)
  foreach(program calvento calvento-cli)
    install(CODE "execute_process(COMMAND ${CALVENTO_OBJCOPY} --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                  COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # calvento_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The Qt libraries come from dpkg-shlibdeps; the window's fonts are Liberation Sans and Serif.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation)
# Qt's own dialogs (the save dialog, the error box) in Bulgarian; without it they are English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
# calvento-cli's completion is installed for bash-completion, which loads it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)

include(CPack)
