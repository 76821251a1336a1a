# Installation and the Debian package.
#
# `cmake --install` puts the game and the headless runner on the path, the desktop entry with
# its icon (the title's bottle, drawn by the program: scripts/make-icon), the software centres'
# description (AppStream), the manual pages, the README with its screenshots, the copyright
# file and the licence of the fonts whose glyphs the program carries. `cpack -G DEB` makes a
# Debian package of it, with the programs in /usr/games as Debian keeps games.

# Where the project is published and who answers for the package: a packager sets these. The
# AppStream id is the reverse of the project's domain.
set(QUAFFLIN_MAINTAINER "QUAFFLIN developers <quafflin@example.org>" CACHE STRING
  "The package's maintainer, as Name <address>")
set(QUAFFLIN_HOMEPAGE "https://quafflin.example.org/" CACHE STRING
  "The project's web site, with the README's screenshots under screenshots/")
set(QUAFFLIN_APP_ID "org.example.quafflin" CACHE STRING "The AppStream component id")
set(QUAFFLIN_FONT_LICENCE "/usr/share/doc/fonts-pc/copyright" CACHE FILEPATH
  "Licence of the fonts the glyphs come from")
set(QUAFFLIN_RELEASE_DATE "2026-12-25")

# Files made for the installation: the manual pages and the changelog compressed as Debian
# expects (the most, without a time stamp), the copyright file with the fonts' own notice, and
# the AppStream description.
set(quafflin_made ${CMAKE_BINARY_DIR}/installed)
file(MAKE_DIRECTORY ${quafflin_made})
set(quafflin_made_files)
foreach(page quafflin.6 quafflin-sim.6)
  add_custom_command(OUTPUT ${quafflin_made}/${page}.gz
    COMMAND sh -c "gzip -9nc < \"$1\" > \"$2\"" gzip ${CMAKE_SOURCE_DIR}/data/man/${page} ${quafflin_made}/${page}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/data/man/${page}
    VERBATIM
    COMMENT "Compressing the manual page ${page}")
  list(APPEND quafflin_made_files ${quafflin_made}/${page}.gz)
endforeach()
add_custom_command(OUTPUT ${quafflin_made}/changelog.gz
  COMMAND sh -c "gzip -9nc < \"$1\" > \"$2\"" gzip ${CMAKE_SOURCE_DIR}/data/changelog ${quafflin_made}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/data/changelog
  VERBATIM
  COMMENT "Compressing the changelog")
add_custom_command(OUTPUT ${quafflin_made}/copyright
  COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/make-copyright.sh ${CMAKE_SOURCE_DIR}/data/copyright.in
    ${QUAFFLIN_FONT_LICENCE} ${QUAFFLIN_MAINTAINER} ${QUAFFLIN_HOMEPAGE} ${quafflin_made}/copyright
  DEPENDS ${CMAKE_SOURCE_DIR}/data/copyright.in ${CMAKE_SOURCE_DIR}/cmake/make-copyright.sh
    ${QUAFFLIN_FONT_LICENCE}
  VERBATIM
  COMMENT "Writing the copyright file")
list(APPEND quafflin_made_files ${quafflin_made}/changelog.gz ${quafflin_made}/copyright)
add_custom_target(quafflin_install_files ALL DEPENDS ${quafflin_made_files})
set(QUAFFLIN_METAINFO ${quafflin_made}/${QUAFFLIN_APP_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/data/quafflin.metainfo.xml.in ${QUAFFLIN_METAINFO} @ONLY)

install(TARGETS quafflin quafflin-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The phones' remote, loaded by the game only with --remote, from ../lib/games/quafflin beside
# its folder (bin, or games in the package): a game's own module, where Debian keeps them.
install(TARGETS quafflin-remote LIBRARY DESTINATION lib/games/quafflin)
install(FILES data/quafflin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/quafflin.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${QUAFFLIN_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${quafflin_made}/quafflin.6.gz ${quafflin_made}/quafflin-sim.6.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md ${quafflin_made}/copyright ${quafflin_made}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README links its screenshots by their place in the source tree.
install(DIRECTORY docs/screenshots DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.png")
install(FILES ${QUAFFLIN_FONT_LICENCE} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME fonts-licence)

set(CPACK_PACKAGE_NAME quafflin)
set(CPACK_PACKAGE_VENDOR "QUAFFLIN")
set(CPACK_PACKAGE_CONTACT "${QUAFFLIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "seven drinking games refereed on one screen and keyboard")
# The summary is the first line of the package's description; this is the rest.
set(CPACK_PACKAGE_DESCRIPTION "QUAFFLIN referees seven drinking games for a group of players at one
computer: THIRTEEN BEERS, SCREW THE DEALER, HORSE RACES, POWER HOUR,
DRINKING SEVEN, LINKS and WAR, with cards flying in, horses racing, tunes
and beeps. It looks and sounds the same on every machine, to the pixel and
to the clock tick.
.
The package also holds quafflin-sim, which runs the same program headless
in virtual time from a script of keys and writes screenshots, a trace of
what happened and the sound.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUAFFLIN_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sound goes straight to a PulseAudio server through libpulse when it is there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpulse0")
set(CPACK_STRIP_FILES ON)
# Debian keeps games in /usr/games: the package moves the programs there.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/deb-games-dir.cmake)
include(CPack)

# The package as Debian's tools judge it (skipped, saying why, when they are missing). Once, in
# the release build.
if(QUAFFLIN_TESTS AND NOT QUAFFLIN_SANITIZE AND NOT QUAFFLIN_FUZZ AND NOT QUAFFLIN_TSAN)
  add_test(NAME DebianPackagePassesLintianAndTheDesktopValidators
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/product/package_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(DebianPackagePassesLintianAndTheDesktopValidators PROPERTIES
    TIMEOUT 180 SKIP_RETURN_CODE 77 LABELS unit)
endif()
