# Installs the build into a scratch prefix and checks what a user reads
# there: the manual page is in place and man finds nothing to warn about;
# the desktop entry, metainfo and icons as the desktop and the validators
# read them; and the package as lintian sees it.
# Usage: cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
set(page ${PREFIX}/share/man/man1/zelvi.1.gz)
if(NOT EXISTS ${page})
  message(FATAL_ERROR "no manual page at ${page}")
endif()
find_program(MAN man)
if(MAN)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
                          ${MAN} --warnings -E UTF-8 -l ${page}
                  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man warns about the page: ${warnings}")
  endif()
  if(NOT text MATCHES "zelvi - windows full of moving stars")
    message(FATAL_ERROR "the page lacks its name line")
  endif()
endif()

# The desktop's files: an entry a dock matches to the windows (their X11
# class) and finds by keyword, a MIME type that names its icon, and icons at
# every size a panel or a dense screen asks for, a scalable one too.
set(share ${PREFIX}/share)
set(app_id io.github.zelvi.Zelvi)
set(entry ${share}/applications/${app_id}.desktop)
file(READ ${entry} text)
foreach(line "StartupWMClass=Zelvi" "Keywords=[^\n]*stars;" "Icon=${app_id}")
  if(NOT text MATCHES "\n${line}[^\n]*\n")
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
file(READ ${share}/mime/packages/${app_id}.xml text)
if(NOT text MATCHES "<icon name=\"application-x-zelvi-document\"/>")
  message(FATAL_ERROR "the MIME type names no icon")
endif()
foreach(size 16 24 32 48 64 128 256)
  foreach(icon apps/${app_id}.png mimetypes/application-x-zelvi-document.png)
    if(NOT EXISTS ${share}/icons/hicolor/${size}x${size}/${icon})
      message(FATAL_ERROR "no ${size} px icon ${icon}")
    endif()
  endforeach()
endforeach()
foreach(icon apps/${app_id}.svg mimetypes/application-x-zelvi-document.svg)
  if(NOT EXISTS ${share}/icons/hicolor/scalable/${icon})
    message(FATAL_ERROR "no scalable icon ${icon}")
  endif()
endforeach()
set(metainfo ${share}/metainfo/${app_id}.metainfo.xml)
file(READ ${metainfo} text)
foreach(part "<screenshot type=\"default\">" "<developer_name>" "<url type=\"homepage\">"
             "<release version=")
  if(NOT text MATCHES "${part}")
    message(FATAL_ERROR "the metainfo lacks ${part}")
  endif()
endforeach()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${entry}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${out}")
  endif()
endif()
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net ${metainfo}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate: ${out}")
  endif()
endif()

# The package: lintian finds nothing to warn about (its notes are left to
# the package build, which has the distribution's hardening flags).
find_program(LINTIAN lintian)
if(LINTIAN)
  set(deb_dir ${PREFIX}-deb)
  file(REMOVE_RECURSE ${deb_dir})
  execute_process(COMMAND cpack --config ${BUILD_DIR}/CPackConfig.cmake -G DEB -B ${deb_dir}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE out)
  file(GLOB debs ${deb_dir}/*.deb)
  if(NOT result EQUAL 0 OR NOT debs)
    message(FATAL_ERROR "cpack failed: ${out}")
  endif()
  execute_process(COMMAND ${LINTIAN} --allow-root ${debs}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(out MATCHES "(^|\n)[EW]: ")
    message(FATAL_ERROR "lintian: ${out}")
  endif()
  file(REMOVE_RECURSE ${deb_dir})
endif()
file(REMOVE_RECURSE ${PREFIX})
