# The Debian package, packed by `cpack -G DEB` from the install rules of
# dist/install.cmake under /usr.
# The maintainer is the one who signed the newest changelog entry.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog QB_SIGNED REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- (.*>)  .*$" "\\1" QB_MAINTAINER "${QB_SIGNED}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)

# The same tree packs into the same bytes: every time stamp in the package is
# the time the newest changelog entry was signed, unless SOURCE_DATE_EPOCH
# names another when cpack runs (dist/package-time.cmake).
string(REGEX REPLACE "^.*>  (.*)$" "\\1" QB_SIGNED_DATE "${QB_SIGNED}")
execute_process(COMMAND date -u -d "${QB_SIGNED_DATE}" +%s
  OUTPUT_VARIABLE CPACK_QB_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE failed)
if(failed OR NOT CPACK_QB_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "dist/changelog: the newest entry's date \"${QB_SIGNED_DATE}\" cannot be read")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package-time.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorbil)
set(CPACK_PACKAGE_VENDOR "Quorbil maintainers")
set(CPACK_PACKAGE_CONTACT "${QB_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/games-dir.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "falling-block colour puzzle for one to four players")
set(CPACK_PACKAGE_DESCRIPTION
"A 3x3 block of coloured squares, sometimes with holes, falls into a field of
20x20 cells. Move it left and right, spin the eight squares of its ring and
drop it. When it lands the squares settle, and every group of one colour that
holds enough squares is cleared; further groups cleared in the same turn score
more. Each round asks for a quota of cleared squares, every round falls a
little faster, and every fourth round is a bonus round.
.
Up to four players take turns at one computer, one round each. The game keeps
five tables of high scores: all time, this month, and the best single-group
turns, multi-group turns and bonus rounds. It is played with the mouse and
the keyboard, or with a joystick or gamepad.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (Allegro 4.4 and the C and C++ libraries) are read
# off the game binary by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
