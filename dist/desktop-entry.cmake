# Run as the game is installed: writes the menu entry for the prefix it is
# installed under. Installed under /usr (the Debian packages), the entry
# starts `quorbil` from PATH, where /usr/games always is. Anywhere else it
# names the launcher by its absolute path: a per-user install's ~/.local/bin
# is on PATH only from the next login, and an entry that is not found there
# would not start at all until then.
# Set by install.cmake: QB_ENTRY_SOURCE (the entry as it stands in dist/),
# QB_ENTRY_WORK (a directory of the build's), QB_ENTRY_BINDIR and
# QB_ENTRY_DATADIR (where the launcher and the entry go, under the prefix).
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
file(READ "${QB_ENTRY_SOURCE}" entry)
if(NOT prefix STREQUAL "/usr")
  set(launcher "${prefix}/${QB_ENTRY_BINDIR}/quorbil")
  # An Exec argument with a character the entry's format reserves goes in
  # double quotes, with " ` $ and \ escaped inside them, and % doubled; and
  # the value as a whole escapes every backslash once more.
  if(NOT launcher MATCHES "^[A-Za-z0-9/._+,:@-]+$")
    string(REPLACE "\\" "\\\\" launcher "${launcher}")
    string(REPLACE "\"" "\\\"" launcher "${launcher}")
    string(REPLACE "`" "\\`" launcher "${launcher}")
    string(REPLACE "$" "\\$" launcher "${launcher}")
    set(launcher "\"${launcher}\"")
    string(REPLACE "\\" "\\\\" launcher "${launcher}")
  endif()
  string(REPLACE "%" "%%" launcher "${launcher}")
  if(launcher MATCHES "[\n\r]")
    message(FATAL_ERROR "the launcher's path cannot stand in a menu entry: ${prefix}")
  endif()
  string(FIND "${entry}" "\nExec=quorbil\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "${QB_ENTRY_SOURCE} has no line Exec=quorbil")
  endif()
  string(REPLACE "\nExec=quorbil\n" "\nExec=${launcher}\n" entry "${entry}")
endif()
# A directory of its own for each install, as several may run at once from
# one build (each with its own prefix).
string(RANDOM LENGTH 12 work)
set(work "${QB_ENTRY_WORK}/entry-${work}")
get_filename_component(name "${QB_ENTRY_SOURCE}" NAME)
file(WRITE "${work}/${name}" "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QB_ENTRY_DATADIR}/applications" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     FILES "${work}/${name}")
file(REMOVE_RECURSE "${work}")
