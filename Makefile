# The two commands of the project. `make test` and `make demo` do all set-up themselves.
.PHONY: all deps accuracy test test-release test-debug test-asan test-tsan build-fuzz test-fuzz fuzz-long test-windows test-bridge build-release build-windows dll bench bench-windows record-frames demo clean

all: build-release

deps:
	bash scripts/install-deps

test: deps
	$(MAKE) test-debug
	$(MAKE) test-asan
	$(MAKE) test-fuzz
	$(MAKE) test-windows
	$(MAKE) test-bridge
	$(MAKE) test-release

test-debug:
	cmake --preset debug
	cmake --build --preset debug
	ctest --preset debug

test-asan:
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

# ThreadSanitizer over the thread tests: objects on several threads, settings from a second
# thread, the live input's ring between a callback thread and its reader. Not in `make test`.
test-tsan:
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan

# The fuzzers (clang, libFuzzer, address and undefined-behaviour checkers): call sequences on
# the plug-in (linked in, loaded through qvhost, fed with simulated rooms) and the files the
# command reads. A short run with a fixed seed in `make test`, a long one of every fuzzer side
# by side on demand (FUZZ_SECONDS each, default 1 h).
FUZZ_SECONDS ?= 3600
build-fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz

test-fuzz: build-fuzz
	bash scripts/run-fuzzers build/fuzz 90 1 fresh call_sequence command_inputs

fuzz-long: deps build-fuzz
	bash scripts/run-fuzzers build/fuzz $(FUZZ_SECONDS) 7 keep call_sequence loaded_library recorded_scene command_inputs

# The product: the 32-bit Windows DLL and its tests, cross-compiled; the tests run under Wine.
# The DLL's frames are also compared bit for bit with the native library's, which the native
# debug build writes first.
test-windows: build-windows
	cmake --preset debug
	cmake --build --preset debug --target native_frames
	ctest --preset windows

build-windows:
	cmake --preset windows
	cmake --build --preset windows

# The product DLL behind the native command and Python module, through the Wine bridge: its
# frames against the native library's for every method, layout and the cepstral pre-filter.
# Needs both builds: the native debug build's module and command, the Windows build's DLL and
# bridge, run in that build's Wine prefix.
test-bridge: build-windows
	cmake --preset debug
	cmake --build --preset debug
	WINEPREFIX=$(CURDIR)/build/windows/wine-prefix WINEARCH=win32 \
	  PYTHONPATH=$(CURDIR)/build/debug/python \
	  BEARINGSCAN=$(CURDIR)/build/debug/tools/bearingscan/bearingscan \
	  BEARINGSCAN_DLL=$(CURDIR)/build/windows/src/host/Bearingscan.dll \
	  NOT_A_PLUGIN_DLL=$(CURDIR)/build/windows/tests/binary/bs_misfit_helper.dll \
	  /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/bridge

# Only the product DLL: build/windows/src/host/Bearingscan.dll
dll: deps
	cmake --preset windows
	cmake --build --preset windows --target Bearingscan

build-release: deps
	cmake --preset release
	cmake --build --preset release

# The release build (the one `make demo` and `make bench` use) compiles and its demo runs.
test-release: build-release
	build/release/tools/bearingscan/bearingscan demo --plot build/release/demo-check.png

# Builds the release preset and runs the command's demonstration: simulated two-source scenes in
# the free field and in a room, analysed by three of the plug-in's methods and srp, a table of
# estimated against true directions, and a picture.
demo: build-release
	build/release/tools/bearingscan/bearingscan demo --plot build/demo.png

# The accuracy of every method in simulated rooms: about 60 fixed, seeded scenes (RT60 0 to 1 s),
# analysed by the plug-in's seven methods and srp and scored against their truth; prints the
# table and draws build/accuracy/accuracy.png. A subset: ACCURACY_ARGS="--rt60 0.7 --methods srp".
ACCURACY_ARGS ?=
accuracy: build-release
	/usr/bin/python3 scripts/accuracy --bearingscan build/release/tools/bearingscan/bearingscan \
	  --out build/accuracy $(ACCURACY_ARGS)

# Rewrites the record of every method's frames (tests/recorded_frames/frames.txt) from the debug
# build and prints the frames that moved; for a deliberate change of results only.
record-frames:
	cmake --preset debug
	cmake --build --preset debug --target recorded_frames_tests
	build/debug/tests/recorded_frames/recorded_frames_tests --record

bench: build-release
	bash scripts/run-benchmarks build/release

# The product DLL's real-time factor per method under 32-bit Wine, beside the native library's.
bench-windows: build-windows build-release
	@echo "Native library ($$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)):"
	@build/release/bench/process_speed
	@echo "Bearingscan.dll under Wine:"
	@bash scripts/wine-run build/windows/wine-prefix build/windows/bench/process_speed.exe

clean:
	rm -rf build
