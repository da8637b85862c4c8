# The pictures, embedded in zelvi_core under :/res/. They are drawn by
# tools/make_pictures.py; re-run it after changing a drawing.
qt_add_resources(zelvi_core "zelvi_res"
  PREFIX "/res"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/res
  FILES
    ${CMAKE_CURRENT_SOURCE_DIR}/res/toolbar128.bmp
    ${CMAKE_CURRENT_SOURCE_DIR}/res/toolbar129.bmp
    ${CMAKE_CURRENT_SOURCE_DIR}/res/icon128.ico
    ${CMAKE_CURRENT_SOURCE_DIR}/res/icon129.ico)
