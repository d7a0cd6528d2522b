# The install tree: the executable everywhere (on Linux, the launcher and the program); on
# Linux also what a desktop needs to list, launch and describe the program: its desktop
# entry, icons in the hicolor theme (drawn by the same script as the Windows icon),
# AppStream metadata, a manual page, copyright and changelog.
include(GNUInstallDirs)
if(NOT UNIX OR APPLE)
  install(TARGETS vellumbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  return()
endif()
# On Linux the command is the launcher (src/launcher), which hands a launch over to a
# running instance without loading the toolkit, and the program sits where it finds it.
install(TARGETS vellumbox_launcher RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS vellumbox RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vellumbox)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(linux_dir ${PROJECT_SOURCE_DIR}/src/app/linux)
set(draw_icon ${PROJECT_SOURCE_DIR}/src/app/windows/draw_icon.py)
set(metainfo ${linux_dir}/org.vellumbox.Vellumbox.metainfo.xml)
set(data_dir ${PROJECT_BINARY_DIR}/install-data)
set(VELLUMBOX_MAINTAINER "Vellumbox developers <vellumbox@example.org>" CACHE STRING
    "Maintainer named in the package and its changelog")

set(icon_files ${data_dir}/hicolor/scalable/apps/vellumbox.svg)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND icon_files ${data_dir}/hicolor/${size}x${size}/apps/vellumbox.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND Python3::Interpreter ${draw_icon} --theme ${data_dir}/hicolor
  DEPENDS ${draw_icon}
  COMMENT "Drawing the theme icons" VERBATIM)
add_custom_command(OUTPUT ${data_dir}/changelog.gz
  COMMAND Python3::Interpreter ${linux_dir}/changelog.py ${metainfo} ${PROJECT_VERSION}
          ${VELLUMBOX_MAINTAINER} ${data_dir}/changelog.gz
  DEPENDS ${linux_dir}/changelog.py ${metainfo}
  COMMENT "Writing the changelog from the release history" VERBATIM)
# Without a name or a time in the header, so the same sources give the same package.
add_custom_command(OUTPUT ${data_dir}/vellumbox.1.gz
  COMMAND gzip -9nc ${linux_dir}/vellumbox.1 > ${data_dir}/vellumbox.1.gz
  DEPENDS ${linux_dir}/vellumbox.1
  COMMENT "Compressing the manual page" VERBATIM)
add_custom_target(vellumbox_install_data ALL
  DEPENDS ${icon_files} ${data_dir}/changelog.gz ${data_dir}/vellumbox.1.gz)

install(DIRECTORY ${data_dir}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${data_dir}/vellumbox.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${linux_dir}/copyright ${data_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vellumbox)

# The desktop entry is written while installing (cmake/InstallDesktopEntry.cmake), when the
# prefix is known; then the live system is told about the new entry and icons.
install(CODE "
  set(VELLUMBOX_ENTRY_SOURCE \"${linux_dir}/vellumbox.desktop.in\")
  set(VELLUMBOX_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(VELLUMBOX_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallDesktopEntry.cmake)
