# cmake --install: the programs in bin/, the page renderer in lib/qspool/ (or the multiarch
# library folder), their man pages in share/man/man1/, the README and the sample document in
# share/doc/qspool/.
include(GNUInstallDirs)

# The man pages are roff written by hand; the build puts the version and date in and compresses
# them as Debian's policy asks.
find_program(GZIP_PROGRAM gzip REQUIRED)
string(TIMESTAMP QSPOOL_MAN_DATE "%Y-%m-%d" UTC)
set(QSPOOL_MAN_PAGES)
foreach(page qspool qssetup qscheck)
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -f -k ${CMAKE_BINARY_DIR}/man/${page}.1
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1
    COMMENT "Compressing ${page}.1")
  list(APPEND QSPOOL_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${QSPOOL_MAN_PAGES})

install(TARGETS qspool qssetup qscheck RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The page renderer, in the program's own library folder (see QSPOOL_MODULE_DIR).
install(TARGETS qspool_pages LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/qspool
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${QSPOOL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/samples/welcome.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
