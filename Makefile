# Every target does its own set-up: missing packages are installed, the build is configured
# and compiled, then the target runs.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CMAKE_GEN := -G Ninja
# Extra configure options for the test, sanitizer and fuzz builds, applied to an existing build folder
# too: `make test CMAKE_FLAGS=-DJOV_WERROR=ON` is the continuous integration's build.
CMAKE_FLAGS ?=

.PHONY: all deps run test asan valgrind bench fuzz fuzz-campaign package clean build format \
	format-check check-layers

all: build

deps:
	@./scripts/install-deps

build/build.ninja: | deps
	cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps build/build.ninja
	$(if $(CMAKE_FLAGS),cmake -S . -B build $(CMAKE_FLAGS))
	cmake --build build -j $(JOBS)

run: build
	@if [ -x build/app/window/templatetool ]; then \
		build/app/window/templatetool; \
	else \
		build/cli/jovtool --help; \
	fi

test: build
	cd build && ctest --output-on-failure -j $(JOBS)

build-asan/build.ninja: | deps
	cmake -S . -B build-asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DJOV_SANITIZE=ON \
		-DJOV_BUILD_BENCH=OFF $(CMAKE_FLAGS)

asan: deps build-asan/build.ninja
	$(if $(CMAKE_FLAGS),cmake -S . -B build-asan $(CMAKE_FLAGS))
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The whole suite once under valgrind's memcheck, on the ordinary build.
valgrind: build
	JOBS=$(JOBS) ./scripts/run-valgrind build

# The benchmarks are off in every other build; their peers are installed only here.
build-bench/build.ninja: | deps
	cmake -S . -B build-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DJOV_BUILD_TESTS=OFF \
		-DJOV_BUILD_BENCH=ON

bench: deps build-bench/build.ninja
	@./scripts/install-deps --bench
	@# gifski comes as an npm package with its Linux binary; the import benchmark leaves it out
	@# (and says so) when it cannot be installed.
	@[ -x build-bench/npm/node_modules/gifski/bin/debian/gifski ] || \
		npm install --silent --prefix build-bench/npm gifski || \
		echo "bench: gifski not installed; the import benchmark runs without it"
	cmake -S . -B build-bench -DJOV_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	./scripts/run-bench build-bench

build-fuzz/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DJOV_FUZZ=ON -DJOV_BUILD_TESTS=OFF -DJOV_BUILD_BENCH=OFF -DJOV_BUILD_GUI=OFF $(CMAKE_FLAGS)

fuzz: deps build-fuzz/build.ninja
	$(if $(CMAKE_FLAGS),cmake -S . -B build-fuzz $(CMAKE_FLAGS))
	cmake --build build-fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) ./scripts/run-fuzz build-fuzz

# The long campaign: every target at once for CAMPAIGN_SECONDS (default 30 minutes) on all cores.
CAMPAIGN_SECONDS ?= 1800
fuzz-campaign: deps build-fuzz/build.ninja
	cmake --build build-fuzz -j $(JOBS)
	./scripts/fuzz-campaign build-fuzz $(CAMPAIGN_SECONDS)

# The Debian package, built as Debian builds its own (dpkg-buildflags' flags, /usr), then checked
# by lintian and the desktop validators. The optimisation is dpkg-buildflags' alone (the Release
# configuration adds only NDEBUG), so DEB_BUILD_OPTIONS=noopt builds with -O0; the folder is
# configured on every run, so that a change of DEB_BUILD_OPTIONS takes effect. The file times in
# the package are the last commit's (SOURCE_DATE_EPOCH), so two builds of one commit give the
# same .deb.
package: export SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
package: deps
	cmake -S . -B build-package $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
		-DJOV_BUILD_TESTS=OFF -DJOV_BUILD_BENCH=OFF \
		-DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
		-DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
		-DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)" \
		$(CMAKE_FLAGS)
	cmake --build build-package -j $(JOBS)
	cd build-package && rm -f *.deb && cpack
	./scripts/check-package build-package

# Every tracked C++ file through clang-format 14; format-check changes nothing and fails on a
# difference. check-layers fails on an include that points up the layers.
format:
	./scripts/format

format-check:
	./scripts/format --check

check-layers:
	./scripts/check-layers

clean:
	rm -rf build build-asan build-bench build-fuzz build-package
