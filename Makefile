# make test   set-up, build, every test (sanitizer builds of the core, the Windows layer under
#             Wine, then the main build; CTest's summary is the last line)
# make bench  set-up, build, every benchmark
# make run    set-up, build, start the program
# make fuzz   set-up, build the fuzz targets, run each for FUZZ_SECONDS (default 60)
.PHONY: bootstrap configure build test bench run fuzz clean

PRESET ?= default
FUZZ_SECONDS ?= 60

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
	@build/$(PRESET)/src/app/vellumbox

clean:
	rm -rf build
