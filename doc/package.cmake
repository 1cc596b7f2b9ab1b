# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (cpack -G DEB), made from the install rules above.
# Depends comes from dpkg-shlibdeps on what the binaries link, and names
# SQLite (the title index) itself: the program loads it by name at first use,
# which dpkg-shlibdeps cannot see.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zamorax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The maintainer: -DZAMORAX_MAINTAINER="Name <address>", else Debian's
# DEBFULLNAME and DEBEMAIL of whoever configures, else the project's own.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(maintainer_default "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(maintainer_default "ZAMORAX developers <developers@zamorax.org>")
endif()
set(ZAMORAX_MAINTAINER "${maintainer_default}" CACHE STRING "The Debian package's maintainer")
set(ZAMORAX_DEB_RELEASE 1 CACHE STRING "The Debian revision of the package")
set(CPACK_PACKAGE_CONTACT "${ZAMORAX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZAMORAX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZAMORAX_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The copyright file (Debian's machine-readable format) and the package's
# changelog, in the folder Debian keeps them.
configure_file(${CMAKE_SOURCE_DIR}/doc/changelog.Debian ${CMAKE_BINARY_DIR}/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.Debian.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/changelog.Debian > ${CMAKE_BINARY_DIR}/changelog.Debian.gz
  DEPENDS ${CMAKE_BINARY_DIR}/changelog.Debian VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
# The copyright file goes with every install; the changelog and lintian's
# overrides only into the package (component deb).
install(FILES ${CMAKE_SOURCE_DIR}/doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/doc/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME zamorax COMPONENT deb EXCLUDE_FROM_ALL)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen file manager for the titles of Japanese documents")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A text-mode file manager that lists folders with the Shift-JIS document
titles of Ichitaro, Hanako and Sanshiro files, edits those titles, opens LZH
archives like folders and packs and extracts them with its bundled archiver.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsqlite3-0 (>= 3.20.0)")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fcitx5 | ibus")
# The built-in input method's modules link libkkc and Anthy (their data
# come with their libraries; dpkg-shlibdeps reads the modules too); Mozc,
# the best of the three, runs as a child process.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mozc-server, mozc-data, emacs-mozc-bin")
set(CPACK_STRIP_FILES ON)
# Only what running needs: the program, its archiver, man pages and docs.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/;${CMAKE_BINARY_DIR};${PROJECT_NAME};deb;/")
include(CPack)
