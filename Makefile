# make test   set-up, build, every test (sanitizer builds of the core, the Windows layer under
#             Wine, then the main build; CTest's summary is the last line)
# make bench  set-up, build, every benchmark
.PHONY: bootstrap configure build test bench clean

PRESET ?= default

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

clean:
	rm -rf build
