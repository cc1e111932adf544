# lumora: make demo, make test. Each target first installs what a fresh
# Debian 12 machine lacks (with apt-get, saying what).

MAKEFLAGS += --no-print-directory

NATIVE_PACKAGES := cmake make g++ googletest libgtest-dev libbenchmark-dev libasio-dev libtomlplusplus-dev
WINDOWS_PACKAGES := g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64 wine wine64 socat icoutils \
  fonts-liberation xvfb x11-apps netpbm
# valgrind for the end-to-end suite, clang and its libFuzzer for the fuzz targets.
CHECK_PACKAGES := valgrind clang libclang-rt-14-dev
# Making the packages and checking them: dpkg-dev (dpkg-shlibdeps), NSIS,
# lintian, 7-Zip and unzip (to read an installer and a zip), systemd
# (systemd-analyze), systemd-container (systemd-nspawn, to run
# lumora.service under systemd where systemd is not PID 1).
PACKAGE_PACKAGES := dpkg-dev nsis lintian p7zip-full unzip systemd systemd-container
FUZZ_SECONDS ?= 300
# How long bench/serve-bytes.sh serves each display, and how long
# bench/screens-bytes.sh shows the screens file's System screen.
SERVE_SECONDS ?= 30
SCREENS_SECONDS ?= 60
# How long bench/serve-replies.sh times a client's answers on each slow display.
REPLIES_SECONDS ?= 20

.PHONY: all deps deps-windows deps-checks deps-clients build windows windows-x64 windows-x86 test test-linux \
	test-asan test-valgrind test-fuzz test-windows fuzz fuzz-build demo demo-window demo-serve-window \
	demo-screens-window bench clean
.PHONY: deps-package package test-package

all: build

deps:
	@scripts/ensure-packages.sh $(NATIVE_PACKAGES)

deps-windows:
	@scripts/ensure-packages.sh $(NATIVE_PACKAGES) $(WINDOWS_PACKAGES)
	@scripts/ensure-wine32.sh

deps-checks:
	@scripts/ensure-packages.sh $(NATIVE_PACKAGES) $(CHECK_PACKAGES)

deps-package: deps-windows
	@scripts/ensure-packages.sh $(PACKAGE_PACKAGES)

# Debian's lcdproc package, for its client programs: the display server's
# tests and demos use them as real clients (its own server is never run).
deps-clients:
	@scripts/ensure-lcdproc-clients.sh

# Native build: build/linux/bin (lumora, liblumora.so, the drivers as NAME.so).
build: deps
	@cmake --preset linux >/dev/null
	@cmake --build --preset linux -j2

# Both Windows builds: build/windows-x64/bin and build/windows-x86/bin.
windows: windows-x64 windows-x86

windows-x64: deps-windows
	@cmake --preset windows-x64 >/dev/null
	@cmake --build --preset windows-x64 -j2

windows-x86: deps-windows
	@cmake --preset windows-x86 >/dev/null
	@cmake --build --preset windows-x86 -j2

# The packages, into build/packages: the Debian package for amd64, and for
# each Windows build an installer and a zip.
package: deps-package
	@scripts/package-deb.sh build/packages
	@scripts/package-windows.sh x64 build/packages
	@scripts/package-windows.sh x86 build/packages

# Native tests; the native suites again under AddressSanitizer and
# UndefinedBehaviorSanitizer; the end-to-end suite under valgrind; a short run
# of each fuzz target; then the Windows tests under Wine, x64 then x86 (where
# this machine runs 32-bit programs), and the DLLs of both builds inspected;
# then the packages, installed and removed again on this machine (as root)
# and under Wine.
test: test-linux test-asan test-valgrind test-fuzz test-windows test-package

test-linux: build deps-clients
	@ctest --preset linux

test-asan: deps deps-clients
	@cmake --preset linux-asan >/dev/null
	@cmake --build --preset linux-asan -j2
	@ctest --preset linux-asan

test-valgrind: build deps-checks
	@scripts/valgrind-e2e.sh build/linux/bin

test-fuzz: fuzz-build
	@scripts/fuzz.sh 10

# Each fuzz target for FUZZ_SECONDS (default 300) seconds.
fuzz: fuzz-build
	@scripts/fuzz.sh $(FUZZ_SECONDS)

fuzz-build: deps-checks
	@cmake --preset linux-fuzz >/dev/null
	@cmake --build --preset linux-fuzz -j2

test-windows: windows
	@ctest --preset windows-x64
	@scripts/test-windows-x86.sh build/windows-x86
	@tests/wine/check-dlls.sh build/windows-x64/bin
	@tests/wine/check-dlls.sh build/windows-x86/bin

test-package: package
	@tests/package/deb.sh build/packages
	@tests/package/windows.sh build/packages

# The default screens live on an emulated display in the terminal for about
# 10 s, then the Futaba driver's marquee; it ends by itself.
demo: build
	@scripts/demo.sh build/linux/bin

# The simulated display's window under Wine on a virtual screen, saved as a
# picture: build/demo-window.png.
demo-window: windows-x64
	@scripts/demo-window.sh build/windows-x64/bin build/demo-window.png

# lumora serve in that window: Debian's lcdproc client's CPU screen, saved as
# build/demo-serve-window.png.
demo-serve-window: windows-x64 deps-clients
	@scripts/demo-serve-window.sh build/windows-x64/bin build/demo-serve-window.png

# The README's picture: the window showing the default screens
# (serve --screens default), saved as docs/screens-window.png.
demo-screens-window: windows-x64
	@scripts/demo-screens-window.sh build/windows-x64/bin docs/screens-window.png

bench: build deps-clients
	@build/linux/bin/plover_bench
	@build/linux/bin/heron_bench
	@build/linux/bin/wren_bench
	@build/linux/bin/kestrel_bench
	@build/linux/bin/finch_bench
	@build/linux/bin/server_bench
	@build/linux/bin/connections_bench
	@bench/serve-bytes.sh build/linux/bin $(SERVE_SECONDS)
	@bench/screens-bytes.sh build/linux/bin $(SCREENS_SECONDS)
	@bench/serve-replies.sh build/linux/bin $(REPLIES_SECONDS)

clean:
	rm -rf build
