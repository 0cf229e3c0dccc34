# Run by cpack on the package it has packed: the archive's members
# (debian-binary, control.tar.gz, data.tar.gz) were written as files of the
# packer's and carry the umask's mode in their headers (100600 under umask
# 077). They are recorded 100644, as dpkg-deb records them, so that any umask
# packs the same bytes.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
foreach(deb ${CPACK_PACKAGE_FILES})
  file(SIZE "${deb}" size)
  file(READ "${deb}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${deb} is no ar archive")
  endif()
  # Each member: a header of 60 characters (name 16, time 12, owner 6,
  # group 6, mode 8, size 10, "`\n"), then its bytes, padded to an even length.
  set(at 8)
  while(at LESS size)
    file(READ "${deb}" header OFFSET ${at} LIMIT 60)
    string(SUBSTRING "${header}" 40 8 mode)
    string(SUBSTRING "${header}" 48 10 length)
    string(STRIP "${length}" length)
    if(NOT length MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${deb}: a member's header at ${at} does not say its size")
    endif()
    if(NOT mode STREQUAL "100644  ")
      math(EXPR field "${at} + 40")
      execute_process(COMMAND printf "100644  "
                      COMMAND dd "of=${deb}" bs=1 seek=${field} count=8 conv=notrunc status=none
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "${deb}: the mode of the member at ${at} cannot be set")
      endif()
    endif()
    math(EXPR at "${at} + 60 + ${length} + ${length} % 2")
  endwhile()
endforeach()
