#!/usr/bin/env bash
# Sets up a Debian 12 machine for Mesavo Desktop and builds it.
#   scripts/bootstrap.sh run    install packages, build, start the program on its default data
#   scripts/bootstrap.sh test   install packages, build, run every test
#
# Both builds use clang 16. The test build has its own build type in build-test/: -O0 without debug
# information, with AddressSanitizer and UndefinedBehaviorSanitizer (MESAVO_SANITIZE=0: without), each
# target's sources compiled in batches of 8 (-O1 took three times as long to compile with the sanitizers).
# Clean clone, packages installed:
#   stage        RelWithDebInfo, a file at a time (g++)   Test, batches of 8, sanitized
#   build         3381 s on 2 cores (6100 cpu-s)         2970 cpu-s on 8 cores loaded by other builds:
#                                                          about 25 min on 2 cores
#   tests          179 s (ctest -j 2)                     every suite, with leak checking, on 2 pinned
#                                                          cores (ctest -j 4) while other builds ran:
#                                                          pt_BR.UTF-8 about 195 s, C about 190 s
# Each test suite is one test process (cmake/MesavoTestBatches.cmake): a sanitized process takes about a
# second to start, and there are some 2,000 cases in 459 suites. Tests mostly wait on sockets, timers and the
# print queues, so ctest runs two more tests than there are cores; in the sanitized build the time budgets
# tests hold the program to are scaled by MESAVO_TEST_TIME_FACTOR (tests/support/test_timing.h).
# With MESAVO_STAGE_TIMES naming a file, each stage's elapsed seconds are appended to it.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_start=$SECONDS
stage_done() {
  if [ -n "${MESAVO_STAGE_TIMES:-}" ]; then
    printf '%s\t%d\n' "$1" $((SECONDS - stage_start)) >>"$MESAVO_STAGE_TIMES"
  fi
  stage_start=$SECONDS
}

mode=${1:-}
case "$mode" in run|test) ;; *) echo "usage: $0 run|test" >&2; exit 2 ;; esac

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# clang 16 compiles the program (g++ 12 destroys the temporaries of a co_await expression twice); g++ brings
# the standard library it builds against.
packages=(
  clang-16 g++ cmake ninja-build pkg-config python3
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlite3-dev qt6-websockets-dev
  libicu-dev qcoro-qt6-dev nlohmann-json3-dev qtkeychain-qt6-dev libcups2-dev qt6-pdf-dev qt6-charts-dev libqt6opengl6-dev
  libquazip1-qt6-dev qt6-networkauth-dev
  # webp and tiff previews of the store logo and menu cover.
  qt6-image-formats-plugins
  # The new-order chime.
  qt6-multimedia-dev
  # Qt's own dialogs (file dialogs, standard buttons) in the interface language.
  qt6-translations-l10n
  fonts-roboto fonts-material-design-icons-iconfont fonts-liberation fonts-urw-base35
  # The host's event lines and some messages carry emoji.
  fonts-noto-color-emoji
  dbus-daemon
)
# Printing tests print to a real CUPS queue and read the PDF back as text.
[ "$mode" = test ] && packages+=(libgtest-dev libgmock-dev cups cups-client cups-bsd poppler-utils)
# The tests are built and run with AddressSanitizer and UndefinedBehaviorSanitizer; llvm-16 names the
# functions in their reports. MESAVO_SANITIZE=0 keeps a plain test build.
sanitize=${MESAVO_SANITIZE:-1}
[ "$mode" = test ] && [ "$sanitize" = 1 ] && packages+=(libclang-rt-16-dev llvm-16)
# The suites also run under pt_BR.UTF-8, the locale of a Brazilian store's machine.
[ "$mode" = test ] && packages+=(locales)
# The cloud tests run against a loopback fake server and make a throwaway TLS authority.
[ "$mode" = test ] && packages+=(qt6-httpserver-dev openssl)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
if [ "$mode" = test ] && ! locale -a | grep -qix 'pt_BR.utf-\?8'; then
  $sudo localedef -i pt_BR -c -f UTF-8 -A /usr/share/locale/locale.alias pt_BR.UTF-8
fi
stage_done apt

jobs=$(nproc)
if [ "$mode" = test ]; then
  build=${MESAVO_BUILD_DIR:-build-test}
  sanitized=OFF
  [ "$sanitize" = 1 ] && sanitized=ON
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=Test -DMESAVO_SANITIZE=$sanitized \
    -DMESAVO_BUILD_TESTS=ON -DMESAVO_BUILD_BENCH=OFF
  stage_done configure
  cmake --build "$build" -j "$jobs"
  stage_done build
  [ -x scripts/cups_test_setup.sh ] && scripts/cups_test_setup.sh
  stage_done "cups setup"
  if [ "$sanitize" = 1 ] && [ -x /usr/lib/llvm-16/bin/llvm-symbolizer ]; then
    export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-16/bin/llvm-symbolizer
  fi
  # Nothing the program writes or reads may follow the C library's locale: every suite runs under the locale
  # of a Brazilian store's machine, then again under C. Both runs are made before the command fails.
  failed=0
  for test_locale in pt_BR.UTF-8 C; do
    echo "Tests under LANG=LC_ALL=$test_locale:"
    LANG=$test_locale LC_ALL=$test_locale QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
      ctest --test-dir "$build" --output-on-failure -j $((jobs + 2)) || failed=1
    stage_done "tests $test_locale"
  done
  exit "$failed"
else
  build=${MESAVO_BUILD_DIR:-build}
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" -j "$jobs" --target mesavo_off
  exec "$build/bin/mesavo_off"
fi
