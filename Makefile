# The two set-up commands of the README, plus the benchmarks.
#   make run    installs what is missing, builds, runs kiv-client on the bundled sample package
#   make test   installs what is missing, builds the dev preset and runs every test with ctest;
#               then the script-runtime tests again against PUC Lua 5.1 and the threaded tests
#               again under ThreadSanitizer; with clang installed, the whole client built with
#               clang (preset fuzz) and a short run of every fuzz target
#   make bench  builds the release preset and runs every benchmark program

.PHONY: deps run test test-dev test-puc test-tsan test-fuzz bench

JOBS ?= $(shell nproc)
# Seconds each fuzz target runs in `make test`; `bash fuzz/run 600` runs them longer.
FUZZ_SECONDS ?= 6

deps:
	@bash scripts/install-deps

build/dev/build.ninja: CMakeLists.txt CMakePresets.json
	cmake --preset dev

run: deps
	cmake --preset dev
	cmake --build --preset dev --target kiv-client -j $(JOBS)
	./build/dev/app/kiv-client $(ARGS)

test: deps test-dev test-puc test-tsan test-fuzz

test-dev:
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)
	ctest --preset dev -j $(JOBS)

test-puc:
	cmake --preset puc
	cmake --build --preset puc --target tests-lua -j $(JOBS)
	@if [ -n "$$(ctest --test-dir build/puc -N -L lua | grep 'Test #')" ]; then \
	  ctest --preset puc -L lua -j $(JOBS); else echo "no PUC Lua tests yet"; fi

test-tsan:
	cmake --preset tsan
	cmake --build --preset tsan --target tests-threads -j $(JOBS)
	@if [ -n "$$(ctest --test-dir build/tsan -N -L threads | grep 'Test #')" ]; then \
	  ctest --preset tsan -L threads -j $(JOBS); else echo "no threaded tests yet"; fi

test-fuzz:
	@if command -v clang++ >/dev/null 2>&1; then \
	  cmake --preset fuzz && cmake --build --preset fuzz -j $(JOBS) && bash fuzz/run $(FUZZ_SECONDS); \
	else echo "no clang: the fuzz targets are not built"; fi

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	@for b in $$(find build/release/bench -type f -executable | sort); do \
	  echo "== $$b"; "$$b" || exit 1; done
