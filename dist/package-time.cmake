# Read by cpack before it packs: the time stamp of every file in the package
# is the signing time of the newest changelog entry (dist/package.cmake),
# unless SOURCE_DATE_EPOCH is set already.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_QB_SOURCE_DATE_EPOCH}")
endif()
