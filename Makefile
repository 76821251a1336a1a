# The two commands of the quick start, and a few more for developers.
#   make play   build and start the game in a window
#   make test   build and run the test suite, all but the long real-time checks
#   make test-long  the long real-time checks (make test and make test-long: every test)
#   make web    build the web page into build/web; make serve-web serves it on localhost
BUILD := build/release
ASAN := build/asan
TSAN := build/tsan
FUZZ := build/fuzz
FUZZ_SECONDS ?= 30
# Tests run side by side, twice as many as there are processors: the window tests spend most of
# their time waiting for the program's clock, and those that measure real time run alone.
TEST_JOBS ?= $$(( $$(nproc) * 2 ))
# CTest's labels (unit, sim, window, browser, long) choose tests by kind: LABELS=window runs the
# window tests alone, for instance.
LABELS ?=
ctest_labels = $(if $(LABELS),-L '$(LABELS)')

.PHONY: all build play test test-long asan asan-build tsan tsan-build soak fuzz fuzz-build bench install package clean web serve-web

all: build

# Each command installs what it needs, configures and builds, one step after another in its own
# recipe, so that even under make -j no CMake run starts before its packages are there.
# build/release is configured once: by `make play` with the game alone, and turned to the
# whole build (tests and benchmarks) by the first command that needs them.
WHOLE_BUILD_CONFIGURED = grep -qs '^QUAFFLIN_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt && \
  grep -qs '^QUAFFLIN_BENCH:BOOL=ON' $(BUILD)/CMakeCache.txt

define configure_whole_build
	@scripts/setup test
	@$(WHOLE_BUILD_CONFIGURED) || cmake --preset release -DQUAFFLIN_TESTS=ON -DQUAFFLIN_BENCH=ON
	cmake --build $(BUILD)
endef

build:
	$(configure_whole_build)

play:
	@scripts/setup play
	@[ -f $(BUILD)/build.ninja ] || cmake --preset release -DQUAFFLIN_TESTS=OFF -DQUAFFLIN_BENCH=OFF
	cmake --build $(BUILD) --target quafflin
	$(BUILD)/quafflin

test:
	$(configure_whole_build)
	$(call build_web,web-test)
	ctest --test-dir $(BUILD) --output-on-failure -j$(TEST_JOBS) -LE long $(ctest_labels)

# The checks that take minutes of real time by their nature (each says why in its header).
test-long:
	$(configure_whole_build)
	$(call build_web,web-test)
	ctest --test-dir $(BUILD) --output-on-failure -j$(TEST_JOBS) -L long

# The web page: the same program compiled by Debian's emscripten, whose JavaScript optimiser
# finds its modules through NODE_PATH, and whose prebuilt libraries are used from a cache the
# build may write to. The native glyph generator makes the glyph table for it.
WEB := build/web
WEB_BUILD := build/web-build
WEB_PORT ?= 8000
EM_ENV := env NODE_PATH=/usr/share/nodejs EM_CACHE=$(abspath build/em-cache)

define build_web
	@scripts/setup $(1)
	@[ -f $(BUILD)/build.ninja ] || cmake --preset release -DQUAFFLIN_TESTS=OFF -DQUAFFLIN_BENCH=OFF
	cmake --build $(BUILD) --target gen_glyphs
	@scripts/em-cache build/em-cache
	@[ -f $(WEB_BUILD)/build.ninja ] || $(EM_ENV) emcmake cmake -S web -B $(WEB_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DQUAFFLIN_GEN_GLYPHS=$(abspath $(BUILD))/gen_glyphs \
	  -DQUAFFLIN_WEB_OUT=$(abspath $(WEB)) -DQUAFFLIN_EM_ENV="$(EM_ENV)"
	$(EM_ENV) cmake --build $(WEB_BUILD)
endef

web:
	$(call build_web,web)

serve-web: web
	@echo "QUAFFLIN's web page: http://localhost:$(WEB_PORT)/ (Ctrl+C stops the server)"
	python3 -m http.server --bind 127.0.0.1 --directory $(WEB) $(WEB_PORT)

# The test suite under the address and undefined-behaviour sanitizers, built at -O1 with line
# tables only (-g1): what the sanitizers advise, and reports still name file and line.
asan: asan-build
	ctest --test-dir $(ASAN) --output-on-failure -j$(TEST_JOBS) $(ctest_labels)

# asan-build, tsan-build and fuzz-build only build.
asan-build:
	@scripts/setup test
	@[ -f $(ASAN)/build.ninja ] || cmake --preset asan
	cmake --build $(ASAN)

# The machine layer's tests under the thread sanitizer (the sound's worker, its callback and
# the program's thread share state under one lock): any report fails them.
tsan: tsan-build
	TSAN_OPTIONS="halt_on_error=1 exitcode=66" ctest --test-dir $(TSAN) --output-on-failure -j$$(nproc)

tsan-build:
	@scripts/setup test
	@[ -f $(TSAN)/build.ninja ] || cmake --preset tsan
	cmake --build $(TSAN) --target quafflin_tests

# The long key soak in the sanitizer build: SOAK_KEYS random keys inside the games, over as
# many seeds as there are processors (the test suite runs a short one).
SOAK_KEYS ?= 1000000
soak: asan-build
	scripts/soak $(SOAK_KEYS)

# The fuzz targets, each run for FUZZ_SECONDS, as many at once as there are processors (each
# fuzzer uses one). A fuzzer's output goes to its log beside its corpus, shown whole when it
# finds something and by its last lines when it does not.
fuzz: fuzz-build
	@for f in $(FUZZ)/fuzz_*; do [ -x "$$f" ] && echo "$$f"; done | \
	  xargs -P "$$(nproc)" -I{} sh -c 'f={}; name=$$(basename $$f); mkdir -p $(FUZZ)/corpus/$$name; \
	    echo "fuzzing $$name for $(FUZZ_SECONDS) s"; \
	    if $$f -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 $(FUZZ)/corpus/$$name \
	      fuzz/seeds/$$name >$(FUZZ)/$$name.log 2>&1; then \
	      echo "$$name:"; tail -n 2 $(FUZZ)/$$name.log; \
	    else echo "$$name FAILED:"; cat $(FUZZ)/$$name.log; exit 1; fi'

fuzz-build:
	@scripts/setup fuzz
	@[ -f $(FUZZ)/build.ninja ] || cmake --preset fuzz
	cmake --build $(FUZZ)

bench:
	$(configure_whole_build)
	@set -e; for b in $(BUILD)/bench_*; do [ -x "$$b" ] && $$b; done

# Installs the game for this user (under ~/.local), or for everyone (under /usr/local) as root;
# PREFIX chooses another place.
PREFIX ?= $(if $(filter 0,$(shell id -u)),/usr/local,$(HOME)/.local)
install:
	$(configure_whole_build)
	cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of the release build, in build/release.
package:
	@scripts/setup package
	$(configure_whole_build)
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf build
