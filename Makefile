# Set-up, build, tests, demo and benchmarks. Every target installs what it needs.
BUILD ?= build
SAN_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
PACKAGES := g++ cmake ninja-build pkg-config gzip libcurl4-openssl-dev nlohmann-json3-dev zlib1g-dev \
            libunistring-dev libgtest-dev python3 openssl ca-certificates hyperfine clang libclang-rt-14-dev \
            time jq bsdextrautils

.PHONY: deps build test test-sanitize demo bench fuzz clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	fi

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: deps $(BUILD)/build.ninja
	ninja -C $(BUILD) -j$(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVPN_SANITIZE=ON >/dev/null
	ninja -C $(SAN_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j$(JOBS)

demo: build
	testing/demo.sh $(BUILD)/vpn-plugin

bench: build
	bench/startup.sh $(BUILD)/vpn-plugin
	bench/request.sh $(BUILD)/vpn-plugin
	bench/memory.sh $(BUILD)/vpn-plugin

FUZZ_SECONDS ?= 60
fuzz: deps
	fuzz/run.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
