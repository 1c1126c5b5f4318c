# The Debian package, made by scripts/package.sh with cpack from the install
# rules. Dependencies are computed from the programs' shared libraries
# (dpkg-shlibdeps), never listed by hand.

set(CPACK_PACKAGE_NAME vortaboot)
set(CPACK_PACKAGE_VENDOR "The vortaboot developers")
set(CPACK_PACKAGE_CONTACT "The vortaboot developers <dev@vortaboot.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service a device through its serial boot loader")
set(CPACK_PACKAGE_DESCRIPTION
  "Saves a microcontroller device's user settings to a file, loads a new firmware
image into it page by page, and writes the saved settings back, over the
device's serial boot loader (usually RS-485 behind a USB-to-serial adapter).
Provides the desktop window vortaboot, the command line vortaboot-cli and
vortaboot-sim, a simulated device for trying them without hardware.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # vortaboot_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)

# Debian wants a changelog of the package itself beside the documents.
set(debian_changelog ${PROJECT_BINARY_DIR}/debian/changelog)
# The release's date, updated with the version (see docs/reference.md, "Releases").
set(release_date "Fri, 11 Dec 2026 12:00:00 +0000")
string(CONCAT changelog_text
  "vortaboot (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Release ${PROJECT_VERSION}; see CHANGELOG.md.\n\n"
  " -- ${CPACK_PACKAGE_CONTACT}  ${release_date}\n")
file(CONFIGURE OUTPUT ${debian_changelog} CONTENT "${changelog_text}")
add_custom_command(OUTPUT ${debian_changelog}.gz
  COMMAND ${GZIP} -9n -c ${debian_changelog} > ${debian_changelog}.gz
  DEPENDS ${debian_changelog} VERBATIM)
add_custom_target(vortaboot_debian_changelog ALL DEPENDS ${debian_changelog}.gz)
install(FILES ${debian_changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT debian EXCLUDE_FROM_ALL)

# Everything a plain install holds, plus that changelog.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")

include(CPack)
