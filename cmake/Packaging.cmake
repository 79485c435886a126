# `make package`: a Debian package of the program, its device library, icons,
# desktop entry, AppStream metainfo and manual pages, with its dependencies
# read from the shared libraries it links.
execute_process(COMMAND dpkg --print-architecture
  OUTPUT_VARIABLE VANTOR_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vantor maintainers")
set(CPACK_PACKAGE_CONTACT "The Vantor maintainers <maintainers@users.noreply.c-seed-30e27271.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "oscilloscope, signal generator and power meter for the Vantor USB instrument")
# Debian's policy keeps the lines of the extended description within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
  "Vantor is the desktop front end of a small USB instrument that is at once a\n\
four-channel oscilloscope, two analog signal outputs, two pulse outputs and a\n\
USB power meter. The package carries a simulated instrument as its device\n\
library, driven with vantor-simctl.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VANTOR_DEB_ARCH})
set(CPACK_DEBIAN_FILE_NAME vantor_${PROJECT_VERSION}_${VANTOR_DEB_ARCH}.deb)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's own libraries are found through its run path, inside the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/VantorAPI ${CMAKE_BINARY_DIR}/UpdateCheck)
set(CPACK_STRIP_FILES ON)
set(VANTOR_DEB ${CMAKE_BINARY_DIR}/${CPACK_DEBIAN_FILE_NAME})

include(CPack)
