# Third-party libraries: Debian's packages on Linux, vcpkg's on Windows.
# vcpkg builds have no pkg-config as a rule: it is optional there.
find_package(PkgConfig)

# A static ICU (the static Windows libraries) needs its data library linked too, and its
# headers told not to import their symbols from DLLs.
get_target_property(vellumbox_qt_type Qt6::Core TYPE)
if(vellumbox_qt_type STREQUAL "STATIC_LIBRARY")
  find_package(ICU 72 REQUIRED COMPONENTS uc i18n data)
  set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS U_STATIC_IMPLEMENTATION)
  set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::data)
  set_property(TARGET ICU::i18n APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::uc)
else()
  find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
endif()
find_package(simdjson REQUIRED)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)  # SHA-256, Ed25519
if(WIN32 AND vellumbox_qt_type STREQUAL "STATIC_LIBRARY")
  # A static libcrypto reads the system's certificate stores and sockets.
  set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES crypt32 ws2_32)
endif()

if(PKG_CONFIG_FOUND)
  pkg_check_modules(SPNG IMPORTED_TARGET spng)
endif()
if(NOT SPNG_FOUND)
  find_package(spng CONFIG REQUIRED)  # vcpkg: spng::spng, or spng::spng_static on static triplets
  if(TARGET spng::spng)
    add_library(PkgConfig::SPNG ALIAS spng::spng)
  else()
    add_library(PkgConfig::SPNG ALIAS spng::spng_static)
  endif()
endif()

# libsodium (the sync folder's crypto): Debian's package; optional where it is missing.
if(PKG_CONFIG_FOUND)
  pkg_check_modules(SODIUM IMPORTED_TARGET libsodium)
endif()

# stb is header-only; Debian puts it under /usr/include/stb.
find_path(STB_INCLUDE_DIR NAMES stb_image.h PATH_SUFFIXES stb REQUIRED)
add_library(vellumbox_stb INTERFACE)
target_include_directories(vellumbox_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})
