# Installed like a packaged game: the program, its data, a launcher that runs
# it in the player's own directory, a menu entry with icon and software-centre
# listing, a man page, and the copyright and changelog (those two are the
# Debian source package's own, debian/).  The same rules fill both Debian
# packages: cpack's (dist/package.cmake) and the source package's (debian/).
include(GNUInstallDirs)

# The reverse-DNS name the menu entry and the software-centre listing share.
set(QB_APP_ID org.quorbil.quorbil)

set(QB_DATA_DIR ${CMAKE_INSTALL_DATADIR}/quorbil)
set(QB_GAME_BINARY ${CMAKE_INSTALL_LIBEXECDIR}/quorbil/quorbil)
set(QB_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quorbil)
set(QB_DIST ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

configure_file(${QB_DIST}/quorbil.in ${CMAKE_BINARY_DIR}/launcher/quorbil @ONLY)

# The man page and the changelog go compressed, at the highest level and
# without a time stamp, so the same sources always give the same bytes.
set(QB_GZIPPED)
foreach(doc ${QB_DIST}/quorbil.6 ${CMAKE_SOURCE_DIR}/debian/changelog)
  get_filename_component(name ${doc} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/dist/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
    COMMAND gzip -9n -c ${doc} > ${CMAKE_BINARY_DIR}/dist/${name}.gz
    DEPENDS ${doc}
    VERBATIM)
  list(APPEND QB_GZIPPED ${CMAKE_BINARY_DIR}/dist/${name}.gz)
endforeach()
add_custom_target(quorbil_docs ALL DEPENDS ${QB_GZIPPED})
# Building the game builds whatever is installed with it, so that an install
# needs no more than `cmake --build build --target quorbil`.
add_dependencies(quorbil quorbil_docs)

install(TARGETS quorbil RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quorbil)
# fonts-LICENSE travels as part of the copyright file instead.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${QB_DATA_DIR}
        PATTERN "quoscore.dat" EXCLUDE
        PATTERN "fonts-LICENSE" EXCLUDE)
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/quorbil DESTINATION ${CMAKE_INSTALL_BINDIR})
# The menu entry is written as it is installed, since only then is the
# prefix known (`cmake --install --prefix` chooses it): see desktop-entry.cmake.
install(CODE "set(QB_ENTRY_SOURCE \"${QB_DIST}/${QB_APP_ID}.desktop\")
  set(QB_ENTRY_WORK \"${CMAKE_BINARY_DIR}/dist\")
  set(QB_ENTRY_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(QB_ENTRY_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${QB_DIST}/desktop-entry.cmake)
install(FILES ${QB_DIST}/${QB_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 64x64 128x128 256x256)
  install(FILES ${QB_DIST}/icons/${size}/quorbil.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/dist/quorbil.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/dist/changelog.gz DESTINATION ${QB_DOC_DIR})
