# Installation: the program, its desktop entry, MIME package, D-Bus service,
# icons and AppStream data, and a .deb built by CPack. Included at the end
# of src/CMakeLists.txt, so the zelvi target exists here.

set(ZELVI_APP_ID io.github.zelvi.Zelvi)
set(ZELVI_MIME_TYPE application/x-zelvi-document)
set(ZELVI_MIME_ICON application-x-zelvi-document)
set(ZELVI_DATA_SOURCE ${CMAKE_CURRENT_LIST_DIR})
set(ZELVI_DATA_BINARY ${CMAKE_BINARY_DIR}/data)

install(TARGETS zelvi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Files that do not name the installed program are made now.
configure_file(${ZELVI_DATA_SOURCE}/${ZELVI_APP_ID}.xml.in
               ${ZELVI_DATA_BINARY}/${ZELVI_APP_ID}.xml @ONLY)
configure_file(${ZELVI_DATA_SOURCE}/${ZELVI_APP_ID}.metainfo.xml.in
               ${ZELVI_DATA_BINARY}/${ZELVI_APP_ID}.metainfo.xml @ONLY)
install(FILES ${ZELVI_DATA_BINARY}/${ZELVI_APP_ID}.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${ZELVI_DATA_BINARY}/${ZELVI_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The desktop entry and the D-Bus service name the program by its installed
# path, which is known only when installing (cmake --install --prefix, or
# the /usr of the package), so they are made then. The icons are looked for
# then too, so that pictures added later need no new configure run.
install(CODE "
  set(ZELVI_APP_ID \"${ZELVI_APP_ID}\")
  set(ZELVI_MIME_TYPE \"${ZELVI_MIME_TYPE}\")
  set(ZELVI_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zelvi\")
  if(ZELVI_EXEC MATCHES \"[^A-Za-z0-9_@%+=:,./-]\")
    message(FATAL_ERROR \"Install prefix must be a plain path for the desktop entry: \${ZELVI_EXEC}\")
  endif()
  configure_file(\"${ZELVI_DATA_SOURCE}/${ZELVI_APP_ID}.desktop.in\"
                 \"${ZELVI_DATA_BINARY}/install/${ZELVI_APP_ID}.desktop\" @ONLY)
  configure_file(\"${ZELVI_DATA_SOURCE}/${ZELVI_APP_ID}.service.in\"
                 \"${ZELVI_DATA_BINARY}/install/${ZELVI_APP_ID}.service\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
       TYPE FILE FILES \"${ZELVI_DATA_BINARY}/install/${ZELVI_APP_ID}.desktop\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/dbus-1/services\"
       TYPE FILE FILES \"${ZELVI_DATA_BINARY}/install/${ZELVI_APP_ID}.service\")

  file(GLOB zelvi_icon_dirs LIST_DIRECTORIES true \"${ZELVI_DATA_SOURCE}/icons/*x*\")
  foreach(dir IN LISTS zelvi_icon_dirs)
    get_filename_component(size \"\${dir}\" NAME)
    set(hicolor \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/icons/hicolor/\${size}\")
    if(EXISTS \"\${dir}/zelvi.png\")
      file(INSTALL DESTINATION \"\${hicolor}/apps\" TYPE FILE
           RENAME \"${ZELVI_APP_ID}.png\" FILES \"\${dir}/zelvi.png\")
    endif()
    if(EXISTS \"\${dir}/zelvi-document.png\")
      file(INSTALL DESTINATION \"\${hicolor}/mimetypes\" TYPE FILE
           RENAME \"${ZELVI_MIME_ICON}.png\" FILES \"\${dir}/zelvi-document.png\")
    endif()
  endforeach()
  # Drawn once, sharp at any size a dense screen asks for.
  set(scalable \"${ZELVI_DATA_SOURCE}/icons/scalable\")
  set(hicolor \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable\")
  file(INSTALL DESTINATION \"\${hicolor}/apps\" TYPE FILE
       RENAME \"${ZELVI_APP_ID}.svg\" FILES \"\${scalable}/zelvi.svg\")
  file(INSTALL DESTINATION \"\${hicolor}/mimetypes\" TYPE FILE
       RENAME \"${ZELVI_MIME_ICON}.svg\" FILES \"\${scalable}/zelvi-document.svg\")
")

# The manual page, written in plain roff from the README's user's guide,
# compressed as Debian's policy asks.
execute_process(COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/zelvi.1
                OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/zelvi.1.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zelvi.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/zelvi.1)

# What a Debian package carries beside the program: the copyright and the
# changelog, compressed as the policy asks.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
execute_process(COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/doc/changelog
                OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvi)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zelvi")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Windows full of moving stars")
set(CPACK_PACKAGE_DESCRIPTION
    "Zelvi opens any number of windows, each showing an animated field of
stars on black. The colour tint, the number of stars, their speed,
direction and axis can be set for every window from the Stars menu and
the second toolbar. Its empty documents (.zlv) open from the file manager.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zelvi developers <zelvi@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the program really links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform: without it Zelvi runs on Wayland desktops through
# XWayland only.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_STRIP_FILES ON)
# A package is built with the distribution's hardening flags; one made from
# another build says that it lacks them.
set(ZELVI_CPACK_OPTIONS ${ZELVI_DATA_BINARY}/cpack-options.cmake)
if(ZELVI_DISTRO_FLAGS)
  file(WRITE ${ZELVI_CPACK_OPTIONS} "")
else()
  file(WRITE ${ZELVI_CPACK_OPTIONS}
       "message(WARNING \"this build lacks the distribution's hardening flags: "
       "configure it with -DZELVI_DISTRO_FLAGS=ON for a package\")\n")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${ZELVI_CPACK_OPTIONS})
include(CPack)
