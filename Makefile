# The two commands: `make run` plays the example lesson, `make test` runs
# every test. Both install what is missing first.
BUILD ?= build
SAN_BUILD ?= build-sanitize
REL_BUILD ?= build-release
FUZZ_BUILD ?= build-fuzz
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
# fuzz-short: runs of each target (CI); fuzz-campaign: seconds per target.
FUZZ_RUNS ?= 5000
FUZZ_TIME ?= 300
JOBS ?= $(shell nproc)
WERROR ?= $(if $(CI),ON,OFF)
PREFIX ?= /usr/local

.PHONY: all deps build programs release install run test test-sanitize bench fuzz fuzz-short fuzz-campaign web web-serve clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILL_WERROR=$(WERROR) \
	  -DQUILL_WEB_BUILD=$(abspath $(WEB_BUILD))

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The two programs alone, without the tests and benchmarks: what `make run` needs.
programs: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target quillplay quillmark

# The player as it is shipped: optimised and statically linked.
release: deps
	cmake -S . -B $(REL_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILL_STATIC=ON \
	  -DQUILL_BENCH=OFF -DQUILL_WERROR=$(WERROR)
	cmake --build $(REL_BUILD) -j $(JOBS) --target quillplay quillmark man_pages

# The optimised player, as it is shipped, plays the tour.
run: release
	$(REL_BUILD)/quillplay examples/tour

# The optimised programs and their manual pages under PREFIX (bin/,
# share/man/man1/); DESTDIR, when given, is put in front for staging.
install: release
	DESTDIR=$(DESTDIR) cmake --install $(REL_BUILD) --prefix $(PREFIX)

# The tests include the web player's in a browser: it is built first.
test: build web
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILL_SANITIZE=ON \
	  -DQUILL_BENCH=OFF -DQUILL_WERROR=$(WERROR)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900

bench: build release
	@for b in $(BUILD)/bench_*; do [ -x "$$b" ] && "$$b"; done
	@$(BUILD)/bench_startup $(REL_BUILD)/quillplay
	@python3 bench/waits.py $(BUILD) $(REL_BUILD)

# The libFuzzer targets of fuzz/, built with clang under ASan and UBSan.
fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUILL_FUZZ=ON -DQUILL_BENCH=OFF -DQUILL_WERROR=$(WERROR)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

fuzz-short: fuzz
	fuzz/run.sh $(FUZZ_BUILD) runs $(FUZZ_RUNS)

fuzz-campaign: fuzz
	fuzz/run.sh $(FUZZ_BUILD) seconds $(FUZZ_TIME)

# The player in a web page, built with Debian's Emscripten into $(WEB_BUILD)/:
# index.html, quillplay.js, quillplay.wasm and the tour as tour.zip. The
# toolchain's system libraries come built with the package. Its JavaScript
# tools take their modules (acorn) from where Debian keeps them, which a
# node of another origin must be told.
WEB_ENV = NODE_PATH=/usr/share/nodejs

$(WEB_BUILD)/build.ninja:
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILL_WERROR=$(WERROR)

web: deps $(WEB_BUILD)/build.ninja
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves the web player on 127.0.0.1 for a person to try it.
web-serve: web
	python3 tools/web_serve.py $(WEB_BUILD) --port $(WEB_PORT)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(REL_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
