# The Debian package of the program, made by `cpack -G DEB` in a build
# configured with CMAKE_INSTALL_PREFIX=/usr (scripts/check-package does it).
# Included from the top-level CMakeLists.txt after every install rule.

# Debian wants the copyright and the changelog in the package's doc folder,
# the one where resources/ puts the fonts' notices (share/doc/resistor).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The changelog's newest entry must name the version being packaged.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog resistor_changelog_top LIMIT_COUNT 1)
if(NOT resistor_changelog_top MATCHES "^resistor \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog starts with '${resistor_changelog_top}', "
                        "not with an entry for version ${PROJECT_VERSION}")
endif()

# The changelog and the manual page, compressed as Debian wants them: gzip at
# its best and without a time stamp, so that the package is reproducible.
set(resistor_gzipped)
foreach(file changelog resistor.1)
    set(gz ${CMAKE_CURRENT_BINARY_DIR}/packaging/${file}.gz)
    add_custom_command(OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
        COMMAND gzip -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/${file} > ${gz}
        DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${file}
        VERBATIM)
    list(APPEND resistor_gzipped ${gz})
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${resistor_gzipped})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/resistor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME resistor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Omnichi)
set(CPACK_PACKAGE_CONTACT "Omnichi <resistor@omnichi.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "decoder of the colour bands of resistors")
set(CPACK_PACKAGE_DESCRIPTION "A small desktop tool that reads the colour-band marking of fixed
resistors: choose four or five bands, pick each band's colour and read the
nominal resistance with its unit and tolerance, for example 4,7 kOhm +-5%.
All of its texts are Russian.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # resistor_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Run-time dependencies from the libraries the binary links (dpkg-shlibdeps,
# from dpkg-dev). The xcb platform and .ico plugins that Qt loads at run time
# come with libqt6gui6 on Debian 12, which the binary links anyway.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
