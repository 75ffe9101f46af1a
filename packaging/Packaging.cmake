# Installation of the documentation and the Debian package (CPack DEB generator).
#
# Included by the top-level CMakeLists.txt after install(TARGETS kivra ...).
#
#   cmake --install <build> --prefix <dir>   binary, manual page, copyright, changelog
#   cmake --build <build> --target package_deb   kivra_<version>_<arch>.deb in <build>
#   (or: cd <build> && cpack -G DEB)
#
# Only the binary and these documentation files go into the package: CPack packages the
# install components listed in KIVRA_PACKAGE_COMPONENTS and nothing else, so an install rule
# that another part of the tree adds under its own component stays out of the .deb.

set(KIVRA_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

# The binary is installed without a COMPONENT (CMake calls that one "Unspecified"); the
# documentation below goes with it.
set(KIVRA_PACKAGE_COMPONENTS Unspecified)
set(_kivra_doc_component Unspecified)

set(KIVRA_PACKAGE_MAINTAINER "KIVRA developers <kivra-devel@example.org>"
  CACHE STRING "Maintainer field of the Debian package")

# Debian keeps manual pages and changelogs gzip-compressed (-n: no name or time stamp in the
# header, so the result only depends on the input). Without gzip the plain files are installed.
find_program(KIVRA_GZIP gzip)
set(_kivra_man_page ${KIVRA_PACKAGING_DIR}/kivra.1)
set(_kivra_changelog ${KIVRA_PACKAGING_DIR}/changelog)
if(KIVRA_GZIP)
  set(_kivra_doc_out ${CMAKE_BINARY_DIR}/packaging)
  add_custom_command(OUTPUT ${_kivra_doc_out}/kivra.1.gz ${_kivra_doc_out}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_kivra_doc_out}
    COMMAND ${CMAKE_COMMAND} -E copy ${_kivra_man_page} ${_kivra_changelog} ${_kivra_doc_out}
    COMMAND ${KIVRA_GZIP} -9 -n -f ${_kivra_doc_out}/kivra.1 ${_kivra_doc_out}/changelog
    DEPENDS ${_kivra_man_page} ${_kivra_changelog}
    COMMENT "Compressing the manual page and the changelog" VERBATIM)
  add_custom_target(kivra_docs ALL
    DEPENDS ${_kivra_doc_out}/kivra.1.gz ${_kivra_doc_out}/changelog.gz)
  set(_kivra_man_installed ${_kivra_doc_out}/kivra.1.gz)
  set(_kivra_changelog_installed ${_kivra_doc_out}/changelog.gz)
else()
  add_custom_target(kivra_docs)
  set(_kivra_man_installed ${_kivra_man_page})
  set(_kivra_changelog_installed ${_kivra_changelog})
endif()

# Where the tests find the installed manual page, relative to the install prefix.
get_filename_component(_kivra_man_name ${_kivra_man_installed} NAME)
set(KIVRA_INSTALLED_MAN_PAGE ${CMAKE_INSTALL_MANDIR}/man1/${_kivra_man_name})
set(KIVRA_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kivra)

install(FILES ${_kivra_man_installed}
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  COMPONENT ${_kivra_doc_component})
install(FILES ${KIVRA_PACKAGING_DIR}/copyright
  DESTINATION ${KIVRA_DOC_DIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  COMPONENT ${_kivra_doc_component})
install(FILES ${_kivra_changelog_installed}
  DESTINATION ${KIVRA_DOC_DIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  COMPONENT ${_kivra_doc_component})

# --- CPack -------------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivra)
set(CPACK_PACKAGE_VENDOR "KIVRA developers")
set(CPACK_PACKAGE_CONTACT "${KIVRA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "take a compiled NG help database apart into its sources")
set(CPACK_PACKAGE_DESCRIPTION
  "kivra reads a compiled NG help database and writes the sources it can be
built again from: one source file per group of entries, a link control file,
a make file for the NG compiler and linker, and a report with warnings,
unresolved cross references, counts and a table of file offsets.
Report-only and partial runs are available.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# Only the listed components: one package that holds all of them.
set(CPACK_COMPONENTS_ALL ${KIVRA_PACKAGE_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME kivra)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KIVRA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Description field: CPACK_PACKAGE_DESCRIPTION_SUMMARY, then CPACK_PACKAGE_DESCRIPTION.
find_program(KIVRA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KIVRA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Without dpkg-shlibdeps (package dpkg-dev) the run-time libraries are named directly.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libsqlite3-0")
endif()

# A source package, if ever made with package_source, leaves out build trees and VCS data.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out[^/]*/" "/_CPack_Packages/")

include(CPack)

# Builds the binary and the documentation, then the .deb in the build directory.
add_custom_target(package_deb
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB -C $<CONFIG> --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS kivra kivra_docs
  COMMENT "Building the Debian package"
  VERBATIM)

unset(_kivra_doc_component)
unset(_kivra_man_page)
unset(_kivra_changelog)
unset(_kivra_doc_out)
unset(_kivra_man_installed)
unset(_kivra_changelog_installed)
unset(_kivra_man_name)
