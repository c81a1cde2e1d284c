# Entry points. Each target installs the Debian packages it needs first.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600
FUZZ_CI_SECONDS ?= 30

.PHONY: run build test test-asan test-tsan lint bench fuzz fuzz-ci package clean

build:
	scripts/install-deps.sh base
	cmake --preset app
	cmake --build --preset app -j $(JOBS)

run: build
	build/app/app/greylab

# The package tier runs last and alone: it builds its own release and installs it.
test:
	scripts/install-deps.sh base test package
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS) -LE package --no-tests=error
	ctest --preset release -L package --no-tests=error

test-asan:
	scripts/install-deps.sh base test asan
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS) -LE e2e --no-tests=error

# greylab-batch runs files on several threads, each with a working state and a pool of
# pixel blocks of its own: its tests, the allocator's and the two-states test under
# ThreadSanitizer.
test-tsan:
	scripts/install-deps.sh base test tsan
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS) --target greylab-batch pixels_large_buffer_test \
	  session_two_states_test session_row_chain_test
	ctest --preset tsan -j $(JOBS) -R "^batch\.|LargeBuffer|BlockPool|TwoWorkingStates|RowChain" --no-tests=error

# The house rules: formatting, layering, and clang-tidy over the production code.
lint:
	scripts/install-deps.sh base test lint
	cmake --preset release
	scripts/check-format.sh
	scripts/check-layers.py
	scripts/run-clang-tidy.sh build/release

bench:
	scripts/install-deps.sh base bench
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	scripts/run-bench.sh build/bench

# The fuzz preset builds the harnesses and their seed corpora only (fuzz/CMakeLists.txt).
fuzz:
	scripts/install-deps.sh base fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzz.sh build/fuzz $(FUZZ_SECONDS)

# For CI: the harnesses must build, and each runs FUZZ_CI_SECONDS from its seed corpus.
fuzz-ci:
	scripts/install-deps.sh base fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzz.sh --each build/fuzz $(FUZZ_CI_SECONDS)

package:
	scripts/install-deps.sh base package
	scripts/build-package.sh $(JOBS)

clean:
	rm -rf build
