# Set-up, build, tests, demo, package, lint and benchmarks. Every target installs what it needs.
BUILD ?= build
SAN_BUILD ?= build-sanitize
PKG_BUILD ?= build-package
JOBS ?= $(shell nproc)
# CI builds the tests in Release with warnings as errors: make test BUILD_TYPE=Release WERROR=ON
BUILD_TYPE ?= RelWithDebInfo
WERROR ?= OFF
PACKAGES := g++ cmake ninja-build pkg-config gzip libcurl4-openssl-dev nlohmann-json3-dev \
            libunistring-dev libgtest-dev python3 openssl ca-certificates hyperfine clang libclang-rt-14-dev \
            clang-format-14 clang-tidy-14 man-db groff-base dpkg-dev tinyproxy nginx-light \
            time jq bsdextrautils lintian

.PHONY: deps build test test-sanitize demo package lint format release release-gcc release-clang bench fuzz clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	fi

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVPN_WERROR=$(WERROR) >/dev/null

build: deps $(BUILD)/build.ninja
	ninja -C $(BUILD) -j$(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVPN_SANITIZE=ON >/dev/null
	ninja -C $(SAN_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j$(JOBS)

# Only the executable: the tests are built by `make test`.
demo: deps $(BUILD)/build.ninja
	ninja -C $(BUILD) -j$(JOBS) vpn-plugin
	testing/demo.sh $(BUILD)/vpn-plugin

# The Debian package, from a Release build without the tests; Debian's checker
# must find no error in it.
package: deps
	cmake -S . -B $(PKG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPN_TESTS=OFF >/dev/null
	ninja -C $(PKG_BUILD) -j$(JOBS)
	cd $(PKG_BUILD) && cpack -G DEB
	lintian --allow-root --fail-on error --display-info $(PKG_BUILD)/*.deb
	@ls $(PKG_BUILD)/*.deb

# Formatting and static analysis; tidy reads the compile commands of $(BUILD).
lint: deps $(BUILD)/build.ninja
	tools/lint.sh $(BUILD)

# Rewrites the C++ sources in the project's style.
format: deps
	tools/lint.sh --fix

# The plug-in and the unit tests in Release with GCC and with clang, warnings as errors.
release: release-gcc release-clang

release-gcc: deps
	CC=gcc CXX=g++ cmake -S . -B build-release-gcc -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPN_WERROR=ON >/dev/null
	ninja -C build-release-gcc -j$(JOBS)

release-clang: deps
	CC=clang CXX=clang++ cmake -S . -B build-release-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPN_WERROR=ON >/dev/null
	ninja -C build-release-clang -j$(JOBS)

bench: build
	bench/startup.sh $(BUILD)/vpn-plugin
	bench/request.sh $(BUILD)/vpn-plugin
	bench/memory.sh $(BUILD)/vpn-plugin
	bench/list.sh $(BUILD)/vpn-plugin

FUZZ_SECONDS ?= 60
fuzz: deps
	fuzz/run.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(PKG_BUILD) build-release-gcc build-release-clang
