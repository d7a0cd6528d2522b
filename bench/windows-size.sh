#!/usr/bin/env bash
# The Windows program's sizes: the executable as built and as installed (without its
# symbol table), the setup program, and the ICU data the build carries. Builds them with
# the windows preset first; without the Windows libraries it says so and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows-app
mkdir -p build
if ! cmake --preset windows >/dev/null 2>"$build.configure.log"; then
  grep -m1 -A2 "Windows libraries" "$build.configure.log" || cat "$build.configure.log"
  exit 0
fi
cmake --build --preset windows --target vellumbox vellumbox_setup >/dev/null
version=$(sed -n 's/^project(Vellumbox VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mib() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f MiB", b / 1048576 }'; }
echo "vellumbox.exe as built:      $(mib "$build/src/app/vellumbox.exe")"
echo "vellumbox.exe as installed:  $(mib "$build/setup-files/vellumbox.exe")"
echo "setup program ($version):     $(mib "$build/vellumbox-$version-setup.exe")"
icu=$(x86_64-w64-mingw32-size -A build/windows-sdk/static/lib/libsicudt.a | awk '$1 == ".rodata" { print $2 }')
echo "ICU data:                    $(awk -v b="$icu" 'BEGIN { printf "%.1f MiB", b / 1048576 }') (cmake/windows-icu-data.txt)"
