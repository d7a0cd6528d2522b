# Cross-compiling the whole program for 64-bit Windows with MinGW-w64 against the Windows
# libraries (Qt, ICU, OpenSSL, simdjson, libspng, stb) built for it, from a Linux machine.
#
# The libraries come as an archive beside the checkout (../windows-sdk, or ../shared/windows-sdk,
# or the folder in VELLUMBOX_WINDOWS_SDK) with a SHA256SUMS file; the archive is checked and
# unpacked once into build/windows-sdk/<kind>. VELLUMBOX_WINDOWS_SDK may instead name an
# unpacked folder (one with toolchain.cmake, as the libraries' build script makes it): it is
# then used as it is. The kind is static (one self-contained executable) unless
# VELLUMBOX_WINDOWS_SDK_KIND says shared.
#
# This file is read again for every compiler check: the unpacked tree's stamp makes the
# second and later reads cheap.
get_filename_component(vb_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set(vb_kind static)
if(DEFINED ENV{VELLUMBOX_WINDOWS_SDK_KIND})
  set(vb_kind $ENV{VELLUMBOX_WINDOWS_SDK_KIND})
endif()
if(NOT vb_kind MATCHES "^(static|shared)$")
  message(FATAL_ERROR "VELLUMBOX_WINDOWS_SDK_KIND is \"${vb_kind}\": static or shared")
endif()

set(vb_sources $ENV{VELLUMBOX_WINDOWS_SDK} ${vb_root}/../shared/windows-sdk ${vb_root}/../windows-sdk)
set(vb_sdk "")
set(vb_archive "")
foreach(dir IN LISTS vb_sources)
  if(EXISTS ${dir}/toolchain.cmake)
    get_filename_component(vb_sdk ${dir} ABSOLUTE)
    break()
  endif()
  if(EXISTS ${dir}/SHA256SUMS AND EXISTS ${dir}/vellumbox-windows-sdk-${vb_kind}.tar.xz)
    get_filename_component(vb_archive ${dir}/vellumbox-windows-sdk-${vb_kind}.tar.xz ABSOLUTE)
    get_filename_component(vb_sums ${dir}/SHA256SUMS ABSOLUTE)
    break()
  endif()
endforeach()

if(NOT vb_sdk AND NOT vb_archive)
  message(FATAL_ERROR "The Windows libraries are missing: no vellumbox-windows-sdk-${vb_kind}.tar.xz with "
    "SHA256SUMS in ../shared/windows-sdk beside the checkout (nor in VELLUMBOX_WINDOWS_SDK). Build them "
    "with ../shared/windows-sdk/build.sh OUT ${vb_kind} (root, about an hour of 8 cores) and point "
    "VELLUMBOX_WINDOWS_SDK at OUT.")
endif()

if(vb_archive)
  file(STRINGS ${vb_sums} vb_line REGEX "  vellumbox-windows-sdk-${vb_kind}\\.tar\\.xz$")
  string(REGEX MATCH "^[0-9a-f]+" vb_expected "${vb_line}")
  if(NOT vb_expected)
    message(FATAL_ERROR "${vb_sums} has no checksum for vellumbox-windows-sdk-${vb_kind}.tar.xz")
  endif()
  set(vb_sdk ${vb_root}/build/windows-sdk/${vb_kind})
  set(vb_stamp ${vb_sdk}/.sha256)
  # The static libraries carry only the ICU data the program uses: the list is part of
  # what the unpacked tree was made from.
  set(vb_icu_list ${CMAKE_CURRENT_LIST_DIR}/windows-icu-data.txt)
  if(vb_kind STREQUAL "static")
    file(SHA256 ${vb_icu_list} vb_icu_sum)
    set(vb_expected_stamp "${vb_expected} ${vb_icu_sum}")
  else()
    set(vb_expected_stamp ${vb_expected})
  endif()
  set(vb_unpacked "")
  if(EXISTS ${vb_stamp})
    file(READ ${vb_stamp} vb_unpacked)
  endif()
  if(NOT vb_unpacked STREQUAL vb_expected_stamp)
    file(SHA256 ${vb_archive} vb_actual)
    if(NOT vb_actual STREQUAL vb_expected)
      message(FATAL_ERROR "${vb_archive}: SHA-256 is ${vb_actual}, SHA256SUMS says ${vb_expected}")
    endif()
    message(STATUS "Unpacking ${vb_archive} into ${vb_sdk}")
    # Into a fresh folder first, so an interrupted unpack is never taken for a finished one.
    file(REMOVE_RECURSE ${vb_sdk} ${vb_sdk}.partial)
    file(ARCHIVE_EXTRACT INPUT ${vb_archive} DESTINATION ${vb_sdk}.partial)
    if(vb_kind STREQUAL "static")
      include(${CMAKE_CURRENT_LIST_DIR}/windows-icu-data.cmake)
      vellumbox_trim_icu_data(${vb_sdk}.partial ${vb_icu_list})
    endif()
    file(WRITE ${vb_sdk}.partial/.sha256 ${vb_expected_stamp})
    file(RENAME ${vb_sdk}.partial ${vb_sdk})
  endif()
endif()

include(${vb_sdk}/toolchain.cmake)

# libsodium (the sync folder's crypto) is not among the Windows libraries: it is built from
# Debian's source into the build tree once (scripts/windows-libsodium; a minute, the first
# time, through Debian's archive). Not in the compiler checks, which read this file again.
set(vb_sodium ${vb_root}/build/windows-sdk/libsodium)
get_property(vb_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT vb_in_try_compile)
  execute_process(COMMAND ${vb_root}/scripts/windows-libsodium ${vb_sodium} RESULT_VARIABLE vb_sodium_status)
  if(NOT vb_sodium_status EQUAL 0)
    message(WARNING "libsodium could not be built for Windows (see above): this build leaves sync out")
  endif()
endif()
set(VELLUMBOX_WINDOWS_SDK_DIR ${vb_sdk})
list(APPEND CMAKE_PREFIX_PATH ${vb_sdk})
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
set(ICU_ROOT ${vb_sdk})
set(OPENSSL_ROOT_DIR ${vb_sdk})
set(ENV{PKG_CONFIG_LIBDIR} ${vb_sdk}/lib/pkgconfig)
if(EXISTS ${vb_sodium}/.built-from)
  list(APPEND CMAKE_FIND_ROOT_PATH ${vb_sodium})
  set(ENV{PKG_CONFIG_LIBDIR} "${vb_sdk}/lib/pkgconfig:${vb_sodium}/lib/pkgconfig")
endif()
set(ENV{PKG_CONFIG_PATH} "")

# The compiler's own runtime linked in too: no libstdc++, libgcc or libwinpthread DLL to
# carry beside the executables.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
