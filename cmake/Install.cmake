# Installing Orvane system-wide and packaging it for Debian.
#
# The program folder (the executable beside its plug-ins and the shipped
# data) goes to lib/orvane/ as one piece, since every path is built from the
# executable's folder; bin/orvane links to it. Installed there the folder is
# read-only to users, and the program keeps their files under
# $XDG_DATA_HOME/orvane/ instead.
#
#   cmake --install build --prefix /usr/local
#   cd build && cpack -G DEB

set(ORVANE_INSTALL_DIR lib/orvane)

install(TARGETS orvane RUNTIME DESTINATION ${ORVANE_INSTALL_DIR})
install(TARGETS orvane_engine orvane_web LIBRARY DESTINATION ${ORVANE_INSTALL_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${ORVANE_INSTALL_DIR})
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK ../${ORVANE_INSTALL_DIR}/orvane \"\${bin}/orvane\" SYMBOLIC)
  message(STATUS \"Installing: \${bin}/orvane -> ../${ORVANE_INSTALL_DIR}/orvane\")")

install(FILES ${CMAKE_SOURCE_DIR}/dist/orvane.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/orvane.metainfo.xml DESTINATION share/metainfo
        RENAME io.github.orvane.Orvane.metainfo.xml)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/icons/orvane-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME orvane.png)
endforeach()

set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_CONTACT "Orvane <orvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Player and recorder of internet radio and television stations")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Without debugging symbols: a fifth of the size.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The libraries the program links are found by dpkg-shlibdeps; what it only
# loads at run time (the media engine's plug-ins, the MP3 encoder, the font
# for Chinese texts) is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-plugins-ugly, gstreamer1.0-libav, gstreamer1.0-pulseaudio, gstreamer1.0-x, libmp3lame0, fonts-wqy-microhei, ca-certificates")
include(CPack)
