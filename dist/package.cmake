# The Debian package, packed by `cpack -G DEB` from the install rules of
# dist/install.cmake under /usr: the same package the source package in
# debian/ builds with debhelper, its changelog, description and section
# read from there.
set(QB_DEBIAN ${CMAKE_SOURCE_DIR}/debian)
# The maintainer is the one who signed the newest changelog entry.
file(STRINGS ${QB_DEBIAN}/changelog QB_SIGNED REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- (.*>)  .*$" "\\1" QB_MAINTAINER "${QB_SIGNED}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QB_DEBIAN}/changelog ${QB_DEBIAN}/control)

# The same tree packs into the same bytes: every time stamp in the package is
# the time the newest changelog entry was signed, unless SOURCE_DATE_EPOCH
# names another when cpack runs (dist/package-time.cmake).
string(REGEX REPLACE "^.*>  (.*)$" "\\1" QB_SIGNED_DATE "${QB_SIGNED}")
execute_process(COMMAND date -u -d "${QB_SIGNED_DATE}" +%s
  OUTPUT_VARIABLE CPACK_QB_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE failed)
if(failed OR NOT CPACK_QB_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "debian/changelog: the newest entry's date \"${QB_SIGNED_DATE}\" cannot be read")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package-time.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorbil)
set(CPACK_PACKAGE_VENDOR "Quorbil maintainers")
set(CPACK_PACKAGE_CONTACT "${QB_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Installed with DESTDIR under the prefix /usr itself, as debhelper installs,
# so that the install rules see the prefix the package is for.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/games-dir.cmake
    ${CMAKE_CURRENT_LIST_DIR}/package-modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-members.cmake)
# The binary package's description, as debian/control gives it: the
# synopsis on the Description line, then the long description, each of its
# lines indented by one blank.
file(READ ${QB_DEBIAN}/control QB_CONTROL)
if(NOT QB_CONTROL MATCHES "\nDescription: ([^\n]*)\n((( [^\n]*)\n)+)")
  message(FATAL_ERROR "debian/control: no Description of the binary package")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_MATCH_1}")
string(REGEX REPLACE "(^|\n) " "\\1" CPACK_PACKAGE_DESCRIPTION "${CMAKE_MATCH_2}")
string(REGEX REPLACE "\n$" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
foreach(field Section Priority)
  if(NOT QB_CONTROL MATCHES "\n${field}: ([^\n]*)\n")
    message(FATAL_ERROR "debian/control: no ${field}")
  endif()
  string(TOUPPER ${field} upper)
  set(CPACK_DEBIAN_PACKAGE_${upper} "${CMAKE_MATCH_1}")
endforeach()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The run-time libraries (Allegro 4.4 and the C and C++ libraries) are read
# off the game binary by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
