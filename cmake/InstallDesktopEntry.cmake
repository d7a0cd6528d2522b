# Part of the install: writes vellumbox.desktop with the executable's full path under the
# install prefix (a prefix given to cmake --install, or the package's /usr), installs it,
# then refreshes the desktop's caches. The entry is made in a scratch folder of its own,
# not in the build tree, so installs into two prefixes at once never share a file and
# "sudo make install" leaves nothing of root's behind in the tree.
set(VELLUMBOX_EXEC "${CMAKE_INSTALL_PREFIX}/${VELLUMBOX_BINDIR}/vellumbox")
set(scratch "$ENV{TMPDIR}")
if(scratch STREQUAL "")
  set(scratch /tmp)
endif()
string(RANDOM LENGTH 12 token)
set(scratch "${scratch}/vellumbox-entry-${token}")
configure_file("${VELLUMBOX_ENTRY_SOURCE}" "${scratch}/vellumbox.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VELLUMBOX_DATADIR}/applications" TYPE FILE
     FILES "${scratch}/vellumbox.desktop")
file(REMOVE_RECURSE "${scratch}")

set(VELLUMBOX_DATA_ROOT "${CMAKE_INSTALL_PREFIX}/${VELLUMBOX_DATADIR}")
include("${CMAKE_CURRENT_LIST_DIR}/RefreshDesktop.cmake")
