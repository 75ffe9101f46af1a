# Installation, manual page, Debian package and hardening checks.
# Included by tests/CMakeLists.txt; the logic is in packaging/check_install.sh. A check whose tool
# is missing (groff, man, dpkg-deb, readelf) reports itself skipped (status 77).

find_program(KIVRA_BASH bash)
if(NOT KIVRA_BASH)
  message(WARNING "bash not found: the install and package tests are not registered")
  return()
endif()

set(_kivra_check ${PROJECT_SOURCE_DIR}/packaging/check_install.sh)
if(NOT EXISTS ${_kivra_check})
  return()
endif()

if(NOT DEFINED KIVRA_INSTALLED_MAN_PAGE)
  set(KIVRA_INSTALLED_MAN_PAGE ${CMAKE_INSTALL_MANDIR}/man1/kivra.1)
endif()
if(NOT DEFINED KIVRA_DOC_DIR)
  set(KIVRA_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kivra)
endif()

set(_kivra_check_settings
  CMAKE=${CMAKE_COMMAND}
  CPACK=${CMAKE_CPACK_COMMAND}
  BINDIR=${CMAKE_INSTALL_BINDIR}
  MANPAGE=${KIVRA_INSTALLED_MAN_PAGE}
  DOCDIR=${KIVRA_DOC_DIR}
  VERSION=${PROJECT_VERSION}
  WEBFOLDER=$<$<BOOL:${KIVRA_WEB}>:${KIVRA_WEB_FOLDER}>)

# The tests that install (cmake --install, cpack) share the build tree's install manifest, so
# they take turns.
foreach(_mode help man-lint man-render deb)
  string(REPLACE "-" "_" _name "${_mode}")
  if(_mode STREQUAL "deb")
    set(_test kivra_package_deb)
    set(_timeout 120)
  else()
    set(_test kivra_install_${_name})
    set(_timeout 60)
  endif()
  add_test(NAME ${_test}
    COMMAND ${KIVRA_BASH} ${_kivra_check} ${_mode} ${PROJECT_BINARY_DIR} $<CONFIG>
            ${_kivra_check_settings})
  set_tests_properties(${_test} PROPERTIES
    SKIP_RETURN_CODE 77
    RESOURCE_LOCK kivra_install_tree
    TIMEOUT ${_timeout}
    LABELS "install")
endforeach()

if(KIVRA_HARDENED)
  add_test(NAME kivra_hardening
    COMMAND ${KIVRA_BASH} ${_kivra_check} hardening ${PROJECT_BINARY_DIR} $<CONFIG>
            BINARY=$<TARGET_FILE:kivra>
            HARDENED=$<IF:$<CONFIG:Release,RelWithDebInfo>,1,0>)
  set_tests_properties(kivra_hardening PROPERTIES
    SKIP_RETURN_CODE 77
    TIMEOUT 60
    LABELS "install")
endif()

unset(_kivra_check)
unset(_kivra_check_settings)
unset(_mode)
unset(_name)
unset(_test)
unset(_timeout)
