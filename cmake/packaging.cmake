# Installing and packaging: the programs install themselves (bin/); this adds their man pages,
# compressed as Debian ships them, the demo image, and a Debian package built by CPack.
include(GNUInstallDirs)

# Installing and packaging take the build as it is: the package test runs them on a finished
# tree, and rebuilding everything there would only repeat the build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

file(GLOB man_page_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
set(man_pages)
foreach(source IN LISTS man_page_sources)
  get_filename_component(name ${source} NAME)
  set(compressed ${CMAKE_BINARY_DIR}/man/${name}.gz)
  # -n keeps the name and time out of the archive, so the package is the same on every build.
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${source} > ${compressed}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND man_pages ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

get_property(demo_rom GLOBAL PROPERTY mivora_demo_rom)
get_property(demo_rom_swapped GLOBAL PROPERTY mivora_demo_rom_swapped)
install(FILES ${demo_rom} ${demo_rom_swapped} DESTINATION ${CMAKE_INSTALL_DATADIR}/mivora)
file(GLOB documents CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${documents} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mivora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Mivora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen step debugger for Nintendo 64 ROM images")
set(CPACK_PACKAGE_DESCRIPTION
    "Mivora loads a Nintendo 64 cartridge image, copies its boot code into a model of the console's \
memory and lets you step through it or run it on a model of the R4300i CPU, watching every \
register, 64 bytes of memory and the next instruction with its disassembly. The companions \
mivora-trace, mivora-disasm and mivora-gdb run the same machine without a display. A small demo \
image is included.")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # mivora_<version>_amd64.deb
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps reads the libraries the binaries really load, so Depends names the Allegro 4.4
# runtime (liballegro4.4) and the C and C++ runtimes, never a -dev package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
