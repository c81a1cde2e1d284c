# Entry points. Each target installs the Debian packages it needs first.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600

.PHONY: run build test test-asan bench fuzz clean

build:
	scripts/install-deps.sh base
	cmake --preset app
	cmake --build --preset app -j $(JOBS)

run: build
	build/app/app/greylab

test:
	scripts/install-deps.sh base test
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS) --no-tests=error

test-asan:
	scripts/install-deps.sh base test asan
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS) -LE e2e --no-tests=error

bench:
	scripts/install-deps.sh base bench
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	scripts/run-bench.sh build/bench

fuzz:
	scripts/install-deps.sh base fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzz.sh build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
