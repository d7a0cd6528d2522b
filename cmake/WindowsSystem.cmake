# vellumbox_add_windows_system(target dir): the Win32 side of the operating-system seam,
# shared by the program's build and the cross-built tests under Wine.
function(vellumbox_add_windows_system target dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_windows.cpp)
  add_library(${target} STATIC ${sources})
  target_compile_definitions(${target} PUBLIC UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
  target_include_directories(${target} PUBLIC ${dir}/..)
  target_link_libraries(${target} PUBLIC version dwmapi ole32 windowscodecs uuid shell32 gdi32 user32 advapi32)
endfunction()
