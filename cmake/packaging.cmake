# Packages: a .deb of the Linux program for Debian 12, a .zip of the Windows program.
set(CPACK_PACKAGE_NAME zelvan)
set(CPACK_PACKAGE_VENDOR "Zelvan")
set(CPACK_PACKAGE_CONTACT "${ZELVAN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Keyboard launcher: Alt+Space, type, Enter")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# The programs are packed without their debug symbols.
set(CPACK_STRIP_FILES TRUE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # Everything in one folder, Zelvan, so that "Extract all" does not scatter the files.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGING_INSTALL_PREFIX /Zelvan)
  set(CPACK_PACKAGE_FILE_NAME zelvan-${PROJECT_VERSION}-windows)
  # The program without its symbols and debugging data: a third of its size.
  set(CPACK_STRIP_FILES ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The window asks for Courier New; Liberation Mono is its metric twin.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Keyboard launcher\n Zelvan waits in the tray; Alt+Space brings up a small window where a typed\n command, path or address is opened and remembered.")
endif()
include(CPack)
