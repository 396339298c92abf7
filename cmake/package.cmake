# The Debian package: cpack -G DEB in a Release build configured with -DBUILD_TESTING=OFF.
# It installs under /usr what the install rules name: the programs, the desktop entry, the
# icons, the AppStream metainfo, the manual pages and the bash completion. Its version is the
# project's.
include(GNUInstallDirs)

set(CALVENTO_PACKAGE_CONTACT "Calvento developers <calvento@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME calvento)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Calvento)
set(CPACK_PACKAGE_CONTACT ${CALVENTO_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for Pyrolinea parking heaters")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Talks to the controller of a fuel-fired Pyrolinea parking heater over a serial port from "
    "one window: starts and stops the heater, switches its components one at a time, watches "
    "its mode, and reads, changes, stores and factory-resets its tuning settings.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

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
