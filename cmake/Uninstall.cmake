# make uninstall: removes from PREFIX what an install from BUILD_DIR puts there, then
# refreshes the desktop's caches.
#   cmake -DBUILD_DIR=build/default -DPREFIX=/usr/local -P cmake/Uninstall.cmake
# The list of files comes from the install rules themselves, by a staged install into a
# scratch folder, so it is right whatever was installed from this build tree since.
foreach(var BUILD_DIR PREFIX)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "Uninstall.cmake needs -D${var}=…")
  endif()
endforeach()
get_filename_component(PREFIX "${PREFIX}" ABSOLUTE)
get_filename_component(BUILD_DIR "${BUILD_DIR}" ABSOLUTE)

execute_process(COMMAND mktemp -d OUTPUT_VARIABLE stage OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${stage}
                        ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  file(REMOVE_RECURSE "${stage}")
  message(FATAL_ERROR "Cannot list the installed files (build the program first): ${error}")
endif()

file(GLOB_RECURSE staged LIST_DIRECTORIES false "${stage}/*")
string(LENGTH "${stage}" stage_length)
set(entry_dir "")
foreach(file IN LISTS staged)
  string(SUBSTRING "${file}" ${stage_length} -1 installed)
  if(installed MATCHES "/applications/vellumbox\\.desktop$")
    get_filename_component(entry_dir "${installed}" DIRECTORY)
  endif()
  if(EXISTS "${installed}" OR IS_SYMLINK "${installed}")
    message(STATUS "Removing: ${installed}")
    file(REMOVE "${installed}")
  endif()
endforeach()
file(REMOVE_RECURSE "${stage}")

if(entry_dir)
  get_filename_component(VELLUMBOX_DATA_ROOT "${entry_dir}" DIRECTORY)
  # The program's own documentation folder goes too; shared folders (bin, the theme) stay.
  set(doc_dir "${VELLUMBOX_DATA_ROOT}/doc/vellumbox")
  file(GLOB left "${doc_dir}/*")
  if(IS_DIRECTORY "${doc_dir}" AND NOT left)
    file(REMOVE_RECURSE "${doc_dir}")
  endif()
  include("${CMAKE_CURRENT_LIST_DIR}/RefreshDesktop.cmake")
endif()
