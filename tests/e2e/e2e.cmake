# Each tests/e2e/test_*.py starts the built program in its own X server (or
# Wayland compositor), once for every test method: each method is a ctest
# entry of its own, e2e.<file>.<method> (the file's name without test_), so
# that ctest -j runs them side by side. The methods are listed when the build
# is configured, and again whenever a test file changes.
find_program(ZELVI_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT ZELVI_PYTHON3)
  find_program(ZELVI_PYTHON3 NAMES python3)
endif()
file(GLOB e2e_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${e2e_tests} ${CMAKE_CURRENT_LIST_DIR}/list_cases.py)

# The test methods of the files as unittest loads them under a compositor
# (weston or sway, for the Wayland tests): "file class method" lines in
# ${out}.
function(zelvi_e2e_cases out compositor)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1 ZELVI_COMPOSITOR=${compositor}
            ${ZELVI_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/list_cases.py ${ARGN}
    WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}
    OUTPUT_VARIABLE listed RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Could not list the end-to-end tests: ${failed}")
  endif()
  string(REGEX REPLACE "\n$" "" listed "${listed}")
  string(REPLACE "\n" ";" listed "${listed}")
  set(${out} "${listed}" PARENT_SCOPE)
endfunction()

# One entry e2e.<prefix>.<method> for each method of the file (with its
# class, e2e.<prefix>.<class>.<method>, where two classes share a method's
# name), with the environment variables given after it; a file that cannot
# be listed gets one entry, e2e.<prefix>, that runs it whole and says why.
function(zelvi_e2e_add prefix file cases)
  set(env "ZELVI_BIN=$<TARGET_FILE:zelvi>;PYTHONDONTWRITEBYTECODE=1" ${ARGN})
  get_filename_component(module ${file} NAME_WE)
  set(methods "")
  foreach(case IN LISTS cases)
    string(REPLACE " " ";" case "${case}")
    list(GET case 0 case_module)
    list(GET case 2 method)
    if(case_module STREQUAL module)
      list(APPEND methods ${method})
    endif()
  endforeach()
  set(added "")
  foreach(case IN LISTS cases)
    string(REPLACE " " ";" case "${case}")
    list(GET case 0 case_module)
    list(GET case 1 class)
    list(GET case 2 method)
    if(NOT case_module STREQUAL module)
      continue()
    endif()
    if(class STREQUAL "-")
      set(test e2e.${prefix})
      set(command ${ZELVI_PYTHON3} -m unittest -v ${module})
    else()
      set(same_name ${methods})
      list(FILTER same_name INCLUDE REGEX "^${method}$")
      list(LENGTH same_name count)
      set(test e2e.${prefix}.${method})
      if(count GREATER 1)
        set(test e2e.${prefix}.${class}.${method})
      endif()
      set(command ${ZELVI_PYTHON3} -m unittest -v ${module}.${class}.${method})
    endif()
    add_test(NAME ${test} COMMAND ${command} WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300 LABELS e2e)
    list(APPEND added ${test})
  endforeach()
  set(zelvi_e2e_added ${added} PARENT_SCOPE)
endfunction()

# Under sway, which, unlike weston, stops the frame callbacks of the windows
# it does not show and draws the menus of the focused window only, these
# Wayland tests run again.
set(e2e_sway_tests wayland_screen wayland_screen_scaled wayland_screen_paused wayland_dialogs
                   wayland_hidden wayland_floating_toolbar)
set(e2e_sway_files "")
foreach(name IN LISTS e2e_sway_tests)
  list(APPEND e2e_sway_files ${CMAKE_CURRENT_LIST_DIR}/test_${name}.py)
endforeach()
zelvi_e2e_cases(e2e_cases weston ${e2e_tests})
zelvi_e2e_cases(e2e_sway_cases sway ${e2e_sway_files})

foreach(test_file IN LISTS e2e_tests)
  get_filename_component(name ${test_file} NAME_WE)
  string(REGEX REPLACE "^test_" "" name ${name})
  zelvi_e2e_add(${name} ${test_file} "${e2e_cases}")
  # Without weston (or its screenshooter) the Wayland tests have nothing to
  # run on: ctest says so instead of passing them.
  # A compositor, the program at a 1 ms timer and the test's screenshots
  # keep about three cores busy: ctest counts them so, and a full -j run does
  # not starve the compositor of the time its frames need.
  if(name MATCHES "^wayland")
    set_tests_properties(${zelvi_e2e_added} PROPERTIES
      SKIP_REGULAR_EXPRESSION "OK \\(skipped=" PROCESSORS 3)
  endif()
  if(name IN_LIST e2e_sway_tests)
    zelvi_e2e_add(${name}_sway ${test_file} "${e2e_sway_cases}" ZELVI_COMPOSITOR=sway)
    set_tests_properties(${zelvi_e2e_added} PROPERTIES
      SKIP_REGULAR_EXPRESSION "OK \\(skipped=" PROCESSORS 3)
  endif()
endforeach()
# The screen again where views copy through Qt's backing store alone, as on
# displays without shared memory.
zelvi_e2e_add(screen_without_xshm ${CMAKE_CURRENT_LIST_DIR}/test_screen.py "${e2e_cases}"
              ZELVI_NO_XSHM=1)
