# Run by CPack between staging the package's files and packing them
# (scripts/package.sh hands it over as CPACK_PRE_BUILD_SCRIPTS): the ELF
# files lose the .comment section, in which the compiler names itself and
# its version. Debian strips it from its own packages; it would tie the
# package's bytes to the exact compiler build, not only to the sources.
find_program(ZT_OBJCOPY objcopy REQUIRED)
file(GLOB_RECURSE zt_staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(datei IN LISTS zt_staged)
  if(IS_SYMLINK "${datei}")
    continue()
  endif()
  file(READ "${datei}" zt_kopf LIMIT 4 HEX)
  if(zt_kopf STREQUAL "7f454c46")
    execute_process(COMMAND "${ZT_OBJCOPY}" --remove-section=.comment "${datei}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
