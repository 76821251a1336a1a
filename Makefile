# The two commands of the quick start, and a few more for developers.
#   make play   build and start the game in a window
#   make test   build and run the whole test suite
BUILD := build/release
ASAN := build/asan
FUZZ := build/fuzz
FUZZ_SECONDS ?= 30

.PHONY: all setup build play test asan fuzz fuzz-smoke bench install package clean

all: build

setup:
	@scripts/setup

$(BUILD)/build.ninja:
	cmake --preset release

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD)

play: build
	$(BUILD)/quafflin

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$$(nproc)

# The test suite under the address and undefined-behaviour sanitizers.
asan: setup
	@[ -f $(ASAN)/build.ninja ] || cmake --preset asan
	cmake --build $(ASAN)
	ctest --test-dir $(ASAN) --output-on-failure -j$$(nproc)

# The fuzz targets, each run for FUZZ_SECONDS.
fuzz: setup
	@[ -f $(FUZZ)/build.ninja ] || cmake --preset fuzz
	cmake --build $(FUZZ)
	@set -e; for f in $(FUZZ)/fuzz_*; do \
	  [ -x "$$f" ] || continue; \
	  name=$$(basename $$f); mkdir -p $(FUZZ)/corpus/$$name; \
	  echo "fuzzing $$name for $(FUZZ_SECONDS) s"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 $(FUZZ)/corpus/$$name fuzz/seeds/$$name; \
	done

bench: build
	@set -e; for b in $(BUILD)/bench_*; do [ -x "$$b" ] && $$b; done

# Installs the game for this user (under ~/.local), or for everyone (under /usr/local) as root;
# PREFIX chooses another place.
PREFIX ?= $(if $(filter 0,$(shell id -u)),/usr/local,$(HOME)/.local)
install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of the release build, in build/release.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf build
