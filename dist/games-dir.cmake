# Run by cpack on the staged files before it packs them: Debian keeps the
# commands of games in /usr/games, so the package's launcher goes there (it
# finds the rest of the game from its own place, one level under /usr, as it
# does from bin/ in any other installation).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB commands RELATIVE "${usr}/bin" "${usr}/bin/*")
if(NOT commands STREQUAL "quorbil")
  message(FATAL_ERROR "expected only the launcher in ${usr}/bin, found: ${commands}")
endif()
file(RENAME "${usr}/bin" "${usr}/games")
