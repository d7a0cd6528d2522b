# make package: a Debian package of the install tree, vellumbox_<version>_amd64.deb. Its
# dependencies come from the executable (dpkg-shlibdeps); the icon cache and the desktop
# database are refreshed by the triggers of the packages that own them, so there are no
# maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellumbox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_CONTACT "${VELLUMBOX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELLUMBOX_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so invisible to dpkg-shlibdeps: the SVG icon engine for applications
# whose icon is an SVG, and the theme those icons are looked up in.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6svg6, hicolor-icon-theme")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "clipboard history manager")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vellumbox records every copy (text with its formatting, links, colour codes,
images and lists of files) together with the application it came from, and
keeps a searchable history of them. A keyboard shortcut opens a panel at the
edge of the screen; the chosen item is pasted straight back into the
application that was in use.")
include(CPack)
