# Installing the game like any Linux game, and its Debian package.
#
#   cmake --install build --prefix /usr/local    an FHS tree: bin/tavolin, share/tavolin/assets,
#                                                 the menu entry, icons, AppStream entry, manual page
#   scripts/package                               a Release .deb made by CPack from the same rules
#
# The installed binary finds share/tavolin/assets from its own place (desktop/AssetLookup.h), so
# no path of the build machine is compiled in and the tree works under any prefix.
include(GNUInstallDirs)

if(NOT TARGET tavolin)
  message(STATUS "packaging: no tavolin executable is built here, so nothing is installed")
  return()
endif()

# --- what the menu, the software centre and the package say ----------------------------
# The reverse-DNS name desktops and software centres know the game by (desktop entry,
# icon, AppStream id), after the game's own Java package.
set(TAVOLIN_APP_ID "com.elvora.tavolin")
set(TAVOLIN_SUMMARY "a children's hair-salon game")
set(TAVOLIN_COMMENT "Wash, style and colour a cartoon character's hair")
set(TAVOLIN_HOMEPAGE "https://tavolin.example" CACHE STRING "Home page named in the AppStream entry")
set(TAVOLIN_MAINTAINER "Tavolin maintainers <maintainers@users.noreply.c-seed-ed76aed9.example>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")
# The date of this version: written into the AppStream release and the changelog as it
# stands, so the package is the same however often it is built.
set(TAVOLIN_RELEASE_DATE "2026-12-24")
set(TAVOLIN_RELEASE_DATE_RFC2822 "Thu, 24 Dec 2026 12:00:00 +0000")

set(pkg_dir ${CMAKE_BINARY_DIR}/packaging)
set(TAVOLIN_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(TAVOLIN_MAN_PAGE ${pkg_dir}/tavolin.6)
find_program(TAVOLIN_GZIP gzip REQUIRED)

# The menu entry's Exec line is the executable's full path, filled in when the tree is
# installed (the prefix is known only then): under a prefix such as ~/.local its games/
# folder is on nobody's PATH, and a bare "tavolin" would launch nothing.
set(TAVOLIN_EXEC "@TAVOLIN_EXEC@")
configure_file(${CMAKE_SOURCE_DIR}/packaging/tavolin.desktop.in ${pkg_dir}/${TAVOLIN_APP_ID}.desktop.in @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/tavolin.metainfo.xml.in ${pkg_dir}/${TAVOLIN_APP_ID}.metainfo.xml
               @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${pkg_dir}/changelog @ONLY)

# --- generated at build time: icons, the manual page, compressed documents -------------
set(icon_files ${TAVOLIN_ICON_DIR}/scalable/${TAVOLIN_APP_ID}.svg)
foreach(size 48 64 128 256 512)
  list(APPEND icon_files ${TAVOLIN_ICON_DIR}/${size}x${size}/${TAVOLIN_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_files}
  COMMAND assetgen --icons ${TAVOLIN_ICON_DIR} --icon-name ${TAVOLIN_APP_ID}
  DEPENDS assetgen
  COMMENT "Drawing the application icon"
  VERBATIM)

# The manual page is made from the --help text, so the two cannot drift apart.
add_custom_command(
  OUTPUT ${TAVOLIN_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/desktop/usage.txt -DOUTPUT=${TAVOLIN_MAN_PAGE}
          -DVERSION=${PROJECT_VERSION} -DSUMMARY=${TAVOLIN_SUMMARY} -P ${CMAKE_SOURCE_DIR}/packaging/ManPage.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/desktop/usage.txt ${CMAKE_SOURCE_DIR}/packaging/ManPage.cmake
  COMMENT "Writing the tavolin(6) manual page from desktop/usage.txt"
  VERBATIM)

# Debian wants manual pages and changelogs compressed, without a time stamp (-n) so that
# the same sources give the same package.
set(gz_files)
foreach(file ${TAVOLIN_MAN_PAGE} ${pkg_dir}/changelog)
  add_custom_command(
    OUTPUT ${file}.gz
    COMMAND ${TAVOLIN_GZIP} -9nkf ${file}
    DEPENDS ${file}
    VERBATIM)
  list(APPEND gz_files ${file}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${icon_files} ${gz_files})

# The runner's tests check the manual page against the --help text.
if(TARGET desktop_tests)
  add_dependencies(desktop_tests package_files)
  target_compile_definitions(desktop_tests PRIVATE TAVOLIN_MAN_PAGE="${TAVOLIN_MAN_PAGE}")
endif()

# --- the install tree -----------------------------------------------------------------
# A game goes to games/ (/usr/games in the package), as Debian keeps games apart from
# other programs; the binary looks for ../share/tavolin/assets from there.
set(TAVOLIN_INSTALL_GAMESDIR "games" CACHE STRING "Where the tavolin executable is installed, under the prefix")
install(TARGETS tavolin RUNTIME DESTINATION ${TAVOLIN_INSTALL_GAMESDIR})
# A stripped install (the package's) also drops the compilers' version strings (.comment)
# and the bare .note section, as Debian's own packaging does; the build id stays.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  set(exe \"${TAVOLIN_INSTALL_GAMESDIR}/$<TARGET_FILE_NAME:tavolin>\")
  if(NOT IS_ABSOLUTE \"\${exe}\")
    set(exe \"\${CMAKE_INSTALL_PREFIX}/\${exe}\")
  endif()
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                          \"\$ENV{DESTDIR}\${exe}\" COMMAND_ERROR_IS_FATAL ANY)
endif()")
# Exactly the files the lists name: the asset folder of the build also holds the
# generator's own build and book-keeping, which stay behind.
file(STRINGS ${CMAKE_SOURCE_DIR}/assets/manifest.txt manifest_names)
file(STRINGS ${CMAKE_SOURCE_DIR}/assets/extra.txt extra_names)
set(asset_files)
foreach(name IN LISTS manifest_names extra_names)
  if(NOT name STREQUAL "")
    list(APPEND asset_files ${TAVOLIN_ASSET_DIR}/${name})
  endif()
endforeach()
install(FILES ${asset_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/tavolin/assets)
foreach(size 48 64 128 256 512)
  install(FILES ${TAVOLIN_ICON_DIR}/${size}x${size}/${TAVOLIN_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${TAVOLIN_ICON_DIR}/scalable/${TAVOLIN_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(CODE "set(TAVOLIN_DESKTOP_IN \"${pkg_dir}/${TAVOLIN_APP_ID}.desktop.in\")
  set(TAVOLIN_DESKTOP_OUT \"${pkg_dir}/${TAVOLIN_APP_ID}.desktop\")
  set(TAVOLIN_GAMESDIR \"${TAVOLIN_INSTALL_GAMESDIR}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/packaging/DesktopEntry.cmake)
install(FILES ${pkg_dir}/${TAVOLIN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pkg_dir}/${TAVOLIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TAVOLIN_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${pkg_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavolin)
# Lintian's notes on the package that are not faults, each with the reason.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME tavolin)

# Installing under odd prefixes: the menu entry names the executable, the game plays there.
if(TAVOLIN_TESTS)
  add_test(NAME install_prefix COMMAND bash ${CMAKE_SOURCE_DIR}/tests/packaging/install-prefix.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install_prefix PROPERTIES LABELS packaging)
endif()

# --- the Debian package ---------------------------------------------------------------
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tavolin")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Tavolin developers")
set(CPACK_PACKAGE_CONTACT "${TAVOLIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hair-salon game for children")
# Lines as they stand in the package's description (under 80 characters each).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Tavolin is a hair-salon game for children, played with one finger or the"
  "mouse: a spa where six tools wash and treat a cartoon character's hair, six"
  "hair designs styled by tracing guided combing strokes, hair colouring from"
  "twenty bottles and accessories on the finished hair."
  ""
  "There are no purchases and no network connection.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Dependencies from the shared libraries the binary actually links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
