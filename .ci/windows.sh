#!/usr/bin/env bash
# Builds the Windows executables with mingw-w64 (the "windows" preset) and runs
# the unit tests and every end-to-end case against varnok.exe under Wine, and
# the checks of the zip: package.zip unpacks it on a scratch directory and
# checks its files, line ends and links, browser.zip_docs opens its guide.
# Needs g++-mingw-w64-x86-64, wine64, cmark-gfm, mandoc and chromium, which .ci/run
# installs.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)

cmake --preset windows
cmake --build --preset windows -j "$jobs"

# The same prefix as the preset's emulator: inside the build tree, so nothing
# outside it is touched.
export WINEPREFIX="$PWD/build/windows/wineprefix"
export WINEDEBUG=-all
# Nothing here needs .NET or HTML rendering; without these overrides a fresh
# prefix would try to install Mono and Gecko.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Console programs only: no window, so no display.
unset DISPLAY WAYLAND_DISPLAY

# One server for the whole run. Without it every test would start a server of
# its own and wait for the prefix's services to come up, seconds each time.
# (It refuses when a server of this prefix runs already; that one serves too.)
mkdir -p "$WINEPREFIX"
wineserver --persistent </dev/null >/dev/null || true
trap 'wineserver --kill || true' EXIT

# Set the prefix up once, before tests start in parallel; a fresh one takes a
# while, an existing one is only checked.
started=$SECONDS
if ! wineboot --init >build/windows/wineboot.log 2>&1; then
  cat build/windows/wineboot.log
  exit 1
fi
echo "wine prefix ready in $((SECONDS - started)) s"

ctest --preset windows -j "$jobs"
