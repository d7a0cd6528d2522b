# vellumbox_add_windows_resources(target): gives a Windows executable the program's icon
# (drawn at build time by src/app/windows/draw_icon.py), its manifest (per-monitor DPI v2,
# UTF-8 code page, common controls v6) and its version resource.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VELLUMBOX_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../src/app/windows)

function(vellumbox_add_windows_resources target)
  set(dir ${VELLUMBOX_RESOURCE_DIR})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(VB_ICON ${out}/vellumbox.ico)
  get_filename_component(manifest ${dir}/vellumbox.manifest ABSOLUTE)
  set(VB_VERSION ${PROJECT_VERSION})
  set(version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  string(REPLACE "." "," VB_VERSION_COMMAS ${version})
  string(REPLACE ",," ",0," VB_VERSION_COMMAS ${VB_VERSION_COMMAS})
  if(MSVC)
    # The MSVC linker writes the manifest itself and merges the listed ones into it.
    set(VB_MANIFEST "")
    target_sources(${target} PRIVATE ${manifest})
  else()
    set(VB_MANIFEST "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${manifest}\"")
  endif()

  add_custom_command(OUTPUT ${VB_ICON}
    COMMAND Python3::Interpreter ${dir}/draw_icon.py ${VB_ICON}
    DEPENDS ${dir}/draw_icon.py
    COMMENT "Drawing the application icon")
  configure_file(${dir}/vellumbox.rc.in ${out}/vellumbox.rc @ONLY)
  set_source_files_properties(${out}/vellumbox.rc PROPERTIES OBJECT_DEPENDS "${VB_ICON};${manifest}")
  target_sources(${target} PRIVATE ${out}/vellumbox.rc ${VB_ICON})
endfunction()
