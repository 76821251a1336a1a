# Run by CPack once the files are staged, for the Debian package: the programs go to
# /usr/games, where Debian keeps games (the desktop entry finds them on the path there too),
# stripped as Debian strips them, without the compiler's notes, and the game's module with them.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
  find_program(strip_program strip)
  file(GLOB programs "${root}/bin/*")
  if(programs)
    file(MAKE_DIRECTORY "${root}/games")
    foreach(program ${programs})
      get_filename_component(name "${program}" NAME)
      file(RENAME "${program}" "${root}/games/${name}")
      if(strip_program)
        execute_process(COMMAND ${strip_program} --remove-section=.comment --remove-section=.note
          --strip-unneeded "${root}/games/${name}" COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
    file(REMOVE_RECURSE "${root}/bin")
  endif()
  # The game's own module (the phones' remote), stripped as well.
  file(GLOB modules "${root}/lib/games/quafflin/*.so")
  if(strip_program)
    foreach(module ${modules})
      execute_process(COMMAND ${strip_program} --remove-section=.comment --remove-section=.note
        --strip-unneeded "${module}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
endif()
