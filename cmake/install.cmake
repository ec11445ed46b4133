# What `cmake --install` puts under its prefix, and the Debian package CPack makes of it (cpack
# -G DEB in the build folder): the tools, with the page's server module beside them where they
# load it, the board image, the shipped scenarios, expectations and GTKWave view; and the Python
# package (python/).
include(GNUInstallDirs)
install(TARGETS motion-sim board-emu motion-monitor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS serve_http LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
set(share_dir ${CMAKE_INSTALL_DATADIR}/motion-transmitter)
install(FILES ${FIRMWARE_ELF} DESTINATION ${share_dir} OPTIONAL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/scenarios/ DESTINATION ${share_dir}/scenarios)
install(FILES ${PROJECT_SOURCE_DIR}/tools/gtkwave/run.gtkw DESTINATION ${share_dir}/gtkwave)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME motion-transmitter-tools)
set(CPACK_PACKAGE_VERSION 0.1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Host simulation and board emulator of the motion transmitter's firmware")
set(CPACK_PACKAGE_CONTACT "motion transmitter firmware team")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The libraries the tools link, as dpkg-shlibdeps finds them, and what the Python package needs:
# the interpreter its extension is built for, and numpy.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${PYTHON_PACKAGE_DEPENDS}")
include(CPack)
