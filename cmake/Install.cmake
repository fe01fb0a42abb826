# What `cmake --install` puts where (GNU layout), and the Debian package CPack makes of it.
# The binary finds its content at ../share/stackwood/content beside itself, so the installed tree can move.

set(STACKWOOD_DATA ${CMAKE_CURRENT_SOURCE_DIR}/data)
set(STACKWOOD_GENERATED ${CMAKE_BINARY_DIR}/generated)
configure_file(${STACKWOOD_DATA}/${STACKWOOD_APP_ID_RDNS}.metainfo.xml.in
    ${STACKWOOD_GENERATED}/${STACKWOOD_APP_ID_RDNS}.metainfo.xml @ONLY)
configure_file(${STACKWOOD_DATA}/stackwood.6.in ${STACKWOOD_GENERATED}/stackwood.6 @ONLY)

# Manual pages and the Debian changelog are installed compressed, as Debian's policy has them; -n leaves the
# file's name and time out, so the package is the same every time.
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${STACKWOOD_GENERATED}/stackwood.6.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${STACKWOOD_GENERATED}/stackwood.6 > ${STACKWOOD_GENERATED}/stackwood.6.gz
    DEPENDS ${STACKWOOD_GENERATED}/stackwood.6 VERBATIM)
add_custom_command(OUTPUT ${STACKWOOD_GENERATED}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${STACKWOOD_DATA}/changelog > ${STACKWOOD_GENERATED}/changelog.gz
    DEPENDS ${STACKWOOD_DATA}/changelog VERBATIM)
add_custom_target(install_files ALL
    DEPENDS ${STACKWOOD_GENERATED}/stackwood.6.gz ${STACKWOOD_GENERATED}/changelog.gz)

install(TARGETS game RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/stackwood/content
    FILES_MATCHING PATTERN "*.json")
install(FILES ${STACKWOOD_DATA}/${STACKWOOD_APP_ID_RDNS}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${STACKWOOD_GENERATED}/${STACKWOOD_APP_ID_RDNS}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${STACKWOOD_DATA}/icons/stackwood.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${STACKWOOD_APP_ID_RDNS}.svg)
foreach(size 48 128 256)
    install(FILES ${STACKWOOD_DATA}/icons/${size}x${size}/stackwood.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${STACKWOOD_APP_ID_RDNS}.png)
endforeach()
install(FILES ${STACKWOOD_GENERATED}/stackwood.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The licence under its own name, and as Debian's copyright file; the changelog Debian asks of a package.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/README.md
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/stackwood)
install(FILES ${STACKWOOD_DATA}/copyright ${STACKWOOD_GENERATED}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/stackwood)

# `cpack -G DEB` in the build folder. The dependencies are the runtime libraries dpkg-shlibdeps finds the
# binary linked against, the two font packages the game draws its text with, and the GL library the GL
# function loader opens at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stackwood)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Stackwood developers")
set(CPACK_PACKAGE_CONTACT "The Stackwood developers <developers@stackwood.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D arcade race of chopped trees and log stairs")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Steer your racer over a course of two or three stacked floors, chop trees,
carry the logs on your back and spend them to build a stair up to the next
floor and onto the finish podium, while AI racers do the same. Coins from
every run buy axe skins in the shop.")
# Debian keeps the binaries of its games section in /usr/games; the content is found from there as from bin/.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianGamesFolder.cmake)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${STACKWOOD_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-noto-color-emoji, libgl1")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
