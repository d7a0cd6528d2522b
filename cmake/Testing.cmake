# vellumbox_add_qtests(layer libs...): every tests/<layer>/test_*.cpp, and those of its
# rooms (tests/<layer>/<room>/), becomes one executable and one CTest test named
# <layer>.test_<unit>, run offscreen (a test that
# needs a real display starts its own Xvfb).

# The offscreen platform on Windows finds fonts only in one folder (QT_QPA_FONTDIR): the
# tests get the same family the Linux tests lay out with, else Wine's fallback lays out
# every text wider. Z: is the Unix root under Wine.
set(vellumbox_test_env "QT_QPA_PLATFORM=offscreen;QT_ASSUME_STDERR_HAS_CONSOLE=1")
if(WIN32)
  set(dir ${CMAKE_BINARY_DIR}/test-fonts)
  foreach(name DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSansMono.ttf DejaVuSansMono-Bold.ttf)
    if(EXISTS /usr/share/fonts/truetype/dejavu/${name})
      file(COPY /usr/share/fonts/truetype/dejavu/${name} DESTINATION ${dir})
    endif()
  endforeach()
  list(APPEND vellumbox_test_env "QT_QPA_FONTDIR=Z:${dir}")
endif()

function(vellumbox_add_qtests layer)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${layer}/test_*.cpp)
  # test_*_x11.cpp exercise the X11 implementation and run only where it is built;
  # test_*_unix.cpp need POSIX processes and signals.
  if(WIN32 OR APPLE)
    list(FILTER sources EXCLUDE REGEX "_x11\\.cpp$")
  endif()
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_unix\\.cpp$")
  endif()
  foreach(src IN LISTS sources)
    get_filename_component(unit ${src} NAME_WE)
    set(target ${layer}_${unit})
    add_executable(${target} ${src})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE ${ARGN} Qt6::Test)
    add_test(NAME ${layer}.${unit} COMMAND ${target})
    set_tests_properties(${layer}.${unit} PROPERTIES
      ENVIRONMENT "${vellumbox_test_env}"
      # Run from a Wayland desktop, the program's own Wayland side would watch its clipboard.
      ENVIRONMENT_MODIFICATION "WAYLAND_DISPLAY=unset:"
      TIMEOUT 300)
    if(WIN32)
      # Under Wine a crash can end a process with exit code 0; the test library's crash
      # report still says so.
      set_tests_properties(${layer}.${unit} PROPERTIES FAIL_REGULAR_EXPRESSION "A crash occurred in ")
    endif()
    # A static Qt links only its default platform (windows): the widget tests' layers also
    # need the offscreen one.
    if(TARGET Qt6::QOffscreenIntegrationPlugin AND NOT layer MATCHES "^(core|locales)$")
      qt_import_plugins(${target} INCLUDE Qt6::QOffscreenIntegrationPlugin)
    endif()
  endforeach()
endfunction()
