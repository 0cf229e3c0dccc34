# Run by cpack on the staged files before it packs them: every directory of
# the package 0755, every file 0644, or 0755 where its owner may run it,
# whatever the umask of the one who packs (the directories made on the way
# to the files, and those the install rules made, come with the umask's
# bits: 0700 under umask 077, which would keep every other user out).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${staged}/*")
set(rx OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
foreach(entry "${staged}" ${entries})
  if(IS_SYMLINK "${entry}")
    continue()
  endif()
  if(IS_DIRECTORY "${entry}")
    file(CHMOD "${entry}" PERMISSIONS OWNER_WRITE ${rx})
  else()
    execute_process(COMMAND test -x "${entry}" RESULT_VARIABLE notRunnable)
    if(notRunnable)
      file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    else()
      file(CHMOD "${entry}" PERMISSIONS OWNER_WRITE ${rx})
    endif()
  endif()
endforeach()
