# Third-party libraries: Debian's packages on Linux, vcpkg's on Windows.
find_package(PkgConfig REQUIRED)

find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
find_package(simdjson REQUIRED)

pkg_check_modules(SPNG IMPORTED_TARGET spng)
if(NOT SPNG_FOUND)
  find_package(spng CONFIG REQUIRED)  # vcpkg
  add_library(PkgConfig::SPNG ALIAS spng::spng)
endif()

# stb is header-only; Debian puts it under /usr/include/stb.
find_path(STB_INCLUDE_DIR NAMES stb_image.h PATH_SUFFIXES stb REQUIRED)
add_library(vellumbox_stb INTERFACE)
target_include_directories(vellumbox_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})
