# cpack -G DEB: a Debian package of the installed tree. The library dependencies (ncursesw,
# libcups, the C and C++ run-time) come from dpkg-shlibdeps, so they match the build machine.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qspool)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "qspool developers <qspool@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print spooler for plain-text documents on a text terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "qspool queues plain-text documents and prints them one after another on a\n\
printer, a CUPS queue, a device, a file or a command, paginating those without\n\
form feeds, while an 80x25 colour screen shows each line and the queue. Single\n\
keys pause, abort, skip or slow the run. qssetup writes the default settings,\n\
qscheck shows whether the environment mentions QSPOOL.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The terminfo entries of terminal emulators that base ncurses lacks (alacritty, kitty, ...).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ncurses-term)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/qspool")

# What Debian's policy wants in every package's documentation directory.
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/copyright COPYONLY)
string(TIMESTAMP QSPOOL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9 -n -f -k ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_target(package_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
