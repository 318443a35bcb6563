# One entry for both build trees. `make demo` builds, installs and runs the
# main job; `make check` runs every test. Both install what they need first.
#
# BUILD_ROOT moves all build trees (for several checkouts or workers at once).
BUILD_ROOT ?= build
JOBS ?= $(shell nproc)
CMAKE ?= cmake

.PHONY: all deps configure build install check check-unix check-asan check-win32 demo bench clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD_ROOT)/%/CMakeCache.txt: | deps
	$(CMAKE) --preset $* -B $(BUILD_ROOT)/$* -DCMAKE_INSTALL_PREFIX=$(abspath $(BUILD_ROOT))/install/$*

configure: $(BUILD_ROOT)/unix/CMakeCache.txt $(BUILD_ROOT)/unix-asan/CMakeCache.txt $(BUILD_ROOT)/win32/CMakeCache.txt

build-%: $(BUILD_ROOT)/%/CMakeCache.txt
	$(CMAKE) --build $(BUILD_ROOT)/$* -j $(JOBS)

build: build-unix build-win32

install: build
	$(CMAKE) --install $(BUILD_ROOT)/unix
	$(CMAKE) --install $(BUILD_ROOT)/win32

check-unix: build-unix
	cd $(BUILD_ROOT)/unix && ctest --output-on-failure -j $(JOBS) --timeout 300

check-asan: build-unix-asan
	cd $(BUILD_ROOT)/unix-asan && ctest --output-on-failure -j $(JOBS) --timeout 300

check-win32: build-win32
	cd $(BUILD_ROOT)/win32 && ctest --output-on-failure -j $(JOBS) --timeout 300

check: deps
	$(MAKE) check-unix check-asan check-win32

demo: deps install
	scripts/demo.sh $(abspath $(BUILD_ROOT))

bench: deps build
	scripts/bench.sh $(abspath $(BUILD_ROOT))

clean:
	rm -rf $(BUILD_ROOT)
