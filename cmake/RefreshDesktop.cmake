# Tells a live system about icons and desktop entries that were added or removed under
# VELLUMBOX_DATA_ROOT. A staged install (DESTDIR, a package) is left alone: on the target
# system the package manager's triggers do it. Missing tools are skipped without a word.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
find_program(VELLUMBOX_ICON_CACHE_TOOL gtk-update-icon-cache)
find_program(VELLUMBOX_DESKTOP_DB_TOOL update-desktop-database)
if(VELLUMBOX_ICON_CACHE_TOOL AND IS_DIRECTORY "${VELLUMBOX_DATA_ROOT}/icons/hicolor")
  execute_process(COMMAND "${VELLUMBOX_ICON_CACHE_TOOL}" -q -t -f "${VELLUMBOX_DATA_ROOT}/icons/hicolor"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(STATUS "Could not refresh the icon cache: ${error}")
  endif()
endif()
if(VELLUMBOX_DESKTOP_DB_TOOL AND IS_DIRECTORY "${VELLUMBOX_DATA_ROOT}/applications")
  execute_process(COMMAND "${VELLUMBOX_DESKTOP_DB_TOOL}" -q "${VELLUMBOX_DATA_ROOT}/applications"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(STATUS "Could not refresh the desktop entry database: ${error}")
  endif()
endif()
