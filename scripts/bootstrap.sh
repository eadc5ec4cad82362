#!/usr/bin/env bash
# Sets up a Debian 12 machine for Mesavo Desktop and builds it.
#   scripts/bootstrap.sh run    install packages, build, start the program on its default data
#   scripts/bootstrap.sh test   install packages, build, run every test
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in run|test) ;; *) echo "usage: $0 run|test" >&2; exit 2 ;; esac

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

packages=(
  g++ cmake ninja-build pkg-config python3
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-websockets-dev
  libicu-dev qcoro-qt6-dev nlohmann-json3-dev qtkeychain-qt6-dev libcups2-dev
  fonts-roboto fonts-material-design-icons-iconfont fonts-liberation fonts-urw-base35
  dbus-daemon
)
# Printing tests print to a real CUPS queue and read the PDF back as text.
[ "$mode" = test ] && packages+=(libgtest-dev libgmock-dev cups cups-client cups-bsd poppler-utils)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=${MESAVO_BUILD_DIR:-build}
jobs=$(nproc)
if [ "$mode" = test ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMESAVO_BUILD_TESTS=ON
  cmake --build "$build" -j "$jobs"
  [ -x scripts/cups_test_setup.sh ] && scripts/cups_test_setup.sh
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} ctest --test-dir "$build" --output-on-failure -j "$jobs"
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" -j "$jobs" --target mesavo_off
  exec "$build/bin/mesavo_off"
fi
