# The two commands of the project. `make test` and `make demo` do all set-up themselves.
.PHONY: all deps test test-debug test-asan build-release bench demo clean

all: build-release

deps:
	bash scripts/install-deps

test: deps
	$(MAKE) test-debug
	$(MAKE) test-asan

test-debug:
	cmake --preset debug
	cmake --build --preset debug
	ctest --preset debug

test-asan:
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

build-release: deps
	cmake --preset release
	cmake --build --preset release

bench: build-release
	bash scripts/run-benchmarks build/release

clean:
	rm -rf build
