# The Windows setup program, vellumbox-<version>-setup.exe in the build folder: NSIS's
# makensis (on Linux or Windows) packs the program with src/app/windows/setup.nsi. Not part
# of the default build: its compression takes a while; make windows-installer builds it.
find_program(VELLUMBOX_MAKENSIS makensis)
if(NOT VELLUMBOX_MAKENSIS)
  message(STATUS "makensis not found: no setup program (target vellumbox_setup)")
  return()
endif()
set(script ${PROJECT_SOURCE_DIR}/src/app/windows/setup.nsi)
set(setup ${PROJECT_BINARY_DIR}/vellumbox-${PROJECT_VERSION}-setup.exe)
# The icon vellumbox_add_windows_resources drew for the program.
set(icon ${PROJECT_BINARY_DIR}/src/app/vellumbox_resources/vellumbox.ico)
# The installed program without its symbol table (the build's own keeps it, for backtraces).
set(exe ${PROJECT_BINARY_DIR}/setup-files/vellumbox.exe)
add_custom_command(OUTPUT ${exe}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/setup-files
  COMMAND ${CMAKE_STRIP} -o ${exe} $<TARGET_FILE:vellumbox>
  DEPENDS vellumbox
  VERBATIM)
add_custom_command(OUTPUT ${setup}
  COMMAND ${VELLUMBOX_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DEXE=${exe}
          -DICON=${icon} -DOUTFILE=${setup} ${script}
  DEPENDS ${exe} ${script} ${icon}
  COMMENT "Packing the setup program"
  VERBATIM)
add_custom_target(vellumbox_setup DEPENDS ${setup})
