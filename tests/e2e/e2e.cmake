# Each tests/e2e/test_*.py starts the built program in its own X server.
find_program(ZELVI_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT ZELVI_PYTHON3)
  find_program(ZELVI_PYTHON3 NAMES python3)
endif()
file(GLOB e2e_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.py)
foreach(test_file IN LISTS e2e_tests)
  get_filename_component(name ${test_file} NAME_WE)
  string(REGEX REPLACE "^test_" "" name ${name})
  add_test(NAME e2e.${name}
           COMMAND ${ZELVI_PYTHON3} -m unittest -v ${test_file}
           WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(e2e.${name} PROPERTIES
    ENVIRONMENT "ZELVI_BIN=$<TARGET_FILE:zelvi>;PYTHONDONTWRITEBYTECODE=1"
    TIMEOUT 300)
  # Without weston (or its screenshooter) the Wayland tests have nothing to
  # run on: ctest says so instead of passing them.
  # A compositor, the program at a 1 ms timer and the test's screenshots
  # keep about three cores busy: ctest counts them so, and a full -j run does
  # not starve the compositor of the time its frames need.
  if(name MATCHES "^wayland")
    set_tests_properties(e2e.${name} PROPERTIES SKIP_REGULAR_EXPRESSION "OK \\(skipped="
                         PROCESSORS 3)
  endif()
  # Again under sway, which, unlike weston, stops the frame callbacks of the
  # windows it does not show, and draws the menus of the focused window only.
  if(name MATCHES "^wayland_(screen|screen_scaled|screen_paused|dialogs|hidden|floating_toolbar)$")
    add_test(NAME e2e.${name}_sway
             COMMAND ${ZELVI_PYTHON3} -m unittest -v ${test_file}
             WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
    set_tests_properties(e2e.${name}_sway PROPERTIES
      ENVIRONMENT "ZELVI_BIN=$<TARGET_FILE:zelvi>;PYTHONDONTWRITEBYTECODE=1;ZELVI_COMPOSITOR=sway"
      TIMEOUT 300 SKIP_REGULAR_EXPRESSION "OK \\(skipped=" PROCESSORS 3)
  endif()
endforeach()
# The screen again where views copy through Qt's backing store alone, as on
# displays without shared memory.
add_test(NAME e2e.screen_without_xshm
         COMMAND ${ZELVI_PYTHON3} -m unittest -v ${CMAKE_CURRENT_LIST_DIR}/test_screen.py
         WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(e2e.screen_without_xshm PROPERTIES
  ENVIRONMENT "ZELVI_BIN=$<TARGET_FILE:zelvi>;PYTHONDONTWRITEBYTECODE=1;ZELVI_NO_XSHM=1"
  TIMEOUT 300)
