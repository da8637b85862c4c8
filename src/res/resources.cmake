# The pictures, embedded in zelvi_res under :/res/. They are drawn by
# tools/make_pictures.py; re-run it after changing a drawing. On a static
# library Qt builds them as object files that every program linking
# zelvi_res takes whole, so they register themselves at start without a
# Q_INIT_RESOURCE.
#
# The larger pictures of the program's and the document's icon (the desktop
# shows them up to 256 pixels) sit beside the icons, in a folder named after
# each icon: :/res/icon128/<size>.png and :/res/icon129/<size>.png.
set(zelvi_icon_pngs)
file(GLOB zelvi_icon_dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/../data/icons/*x*)
foreach(dir IN LISTS zelvi_icon_dirs)
  get_filename_component(size ${dir} NAME)
  foreach(pair "zelvi.png;icon128" "zelvi-document.png;icon129")
    list(GET pair 0 file)
    list(GET pair 1 icon)
    if(EXISTS ${dir}/${file})
      set_source_files_properties(${dir}/${file} PROPERTIES QT_RESOURCE_ALIAS ${icon}/${size}.png)
      list(APPEND zelvi_icon_pngs ${dir}/${file})
    endif()
  endforeach()
endforeach()

qt_add_resources(zelvi_res "zelvi_res"
  PREFIX "/res"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/res
  FILES
    ${CMAKE_CURRENT_SOURCE_DIR}/res/toolbar128.bmp
    ${CMAKE_CURRENT_SOURCE_DIR}/res/toolbar129.bmp
    ${CMAKE_CURRENT_SOURCE_DIR}/res/icon128.ico
    ${CMAKE_CURRENT_SOURCE_DIR}/res/icon129.ico
    ${zelvi_icon_pngs})
