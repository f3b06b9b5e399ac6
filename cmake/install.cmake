# What `cmake --install` puts where, and the Debian package made of the same
# files. The shell functions find the program as ../../bin/zek from their
# own place, so the three folders below keep their relative layout.

install(TARGETS zek RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/man/zek.1 DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/shell/zek.sh ${CMAKE_SOURCE_DIR}/shell/zek.fish
        DESTINATION share/zek)
# Samples to copy into a directory of PATH; the program runs them with
# /bin/sh, so they need not be executable, but a copy made with cp -p may
# as well be runnable by hand.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/VIEW.BAT
                 ${CMAKE_SOURCE_DIR}/tools/EDIT.BAT
                 ${CMAKE_SOURCE_DIR}/tools/ARCVIEW.BAT
        DESTINATION share/zek)

set(CPACK_PACKAGE_NAME zek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file finder in the manner of the DOS tool ZEK")
set(CPACK_PACKAGE_DESCRIPTION
    "ZEK walks the directory trees of the chosen drives, tests every entry\nagainst wildcard masks and attribute, size, date and content filters,\nand reports the hits on a colour text screen, in output files, as a\nfile list or in a generated batch file. Its texts are German.")
set(CPACK_PACKAGE_CONTACT "ZEK maintainers <maintainers@users.noreply.c-seed-653a0919.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# man shows the page and less is what VIEW.BAT calls; neither is needed to
# search.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "man-db, less")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fish, zsh")
set(CPACK_STRIP_FILES ON)
include(CPack)

# The end-to-end tests install, package and read the manual page of this
# build.
if(TARGET e2e_test)
  target_compile_definitions(e2e_test PRIVATE
    ZEK_TEST_BUILD_DIR="${CMAKE_BINARY_DIR}"
    ZEK_TEST_CMAKE="${CMAKE_COMMAND}"
    ZEK_TEST_CPACK="${CMAKE_CPACK_COMMAND}")
endif()
