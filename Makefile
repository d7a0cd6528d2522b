# make test   set-up, build, every test (sanitizer builds of the core, the Windows layer under
#             Wine, then the main build; CTest's summary is the last line)
# make bench  set-up, build, every benchmark
# make run    set-up, build, start the program
# make fuzz   set-up, build the fuzz targets, run each for FUZZ_SECONDS (default 60)
# make install [PREFIX=/usr/local]    build the program and install it under PREFIX
# make uninstall [PREFIX=/usr/local]  remove what make install put there
# make package                        build/default/vellumbox_<version>_amd64.deb
# make windows            the Windows program and its tests, cross-built with MinGW-w64:
#                         build/windows-app/src/app/vellumbox.exe (needs the Windows libraries
#                         beside the checkout, ../shared/windows-sdk)
# make windows-installer  its setup program: build/windows-app/vellumbox-<version>-setup.exe
.PHONY: bootstrap configure build test bench run fuzz clean install uninstall package windows windows-installer

PRESET ?= default
BUILD_DIR ?= build/$(PRESET)
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
# What the install tree is made of, so neither target waits for the tests to build.
INSTALL_TARGETS = vellumbox vellumbox_install_data

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

test: bootstrap
	@scripts/test-all

bench: build
	@scripts/bench-all

fuzz: bootstrap
	@scripts/fuzz-all $(FUZZ_SECONDS)

run: build
	@$(BUILD_DIR)/src/app/vellumbox

# "sudo make install" after a build as yourself leaves the tree yours: an existing tree is
# not configured again, and CMake's list of installed files is dropped (make uninstall
# does not need it; a root-owned one would make your next install fail).
install:
	@[ -f $(BUILD_DIR)/CMakeCache.txt ] || $(MAKE) --no-print-directory configure
	@cmake --build $(BUILD_DIR) --target $(INSTALL_TARGETS)
	@cmake --install $(BUILD_DIR) --prefix "$(abspath $(PREFIX))" --strip
	@rm -f $(BUILD_DIR)/install_manifest.txt

uninstall:
	@cmake -DBUILD_DIR="$(BUILD_DIR)" -DPREFIX="$(abspath $(PREFIX))" -P cmake/Uninstall.cmake

package: configure
	@cmake --build $(BUILD_DIR) --target $(INSTALL_TARGETS)
	@cd $(BUILD_DIR) && cpack

windows: bootstrap
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows

windows-installer: bootstrap
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows --target vellumbox_setup

clean:
	rm -rf build
