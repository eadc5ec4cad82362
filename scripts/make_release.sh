#!/usr/bin/env bash
# Builds a release of the install folder and packs it for the self-updater:
#   scripts/make_release.sh DOWNLOAD_URL [VERSION] [NOTES]
# VERSION, when given, must be the build's own version. Writes <out>/mesavo-<version>.zip (the install folder's
# files with their modes, readable by unzip too), prints its SHA-256 and writes <out>/manifest.json with "version",
# "downloadUrl", "sha256" and "notes".
# MESAVO_RELEASE_BUILD_DIR (default build-release) and MESAVO_RELEASE_OUT (default <build dir>/release) move
# them; MESAVO_BUILD_NUMBER adds "+<n>" to the version.
set -euo pipefail

url="${1:?usage: make_release.sh DOWNLOAD_URL [VERSION] [NOTES]}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MESAVO_RELEASE_BUILD_DIR:-$root/build-release}"
out="${MESAVO_RELEASE_OUT:-$build/release}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=Release -DMESAVO_BUILD_TESTS=OFF \
  -DMESAVO_BUILD_NUMBER="${MESAVO_BUILD_NUMBER:-}" >/dev/null
cmake --build "$build" --target mesavo_off mesavo_update_helper app mesavo_remote_services_config

built="$(sed -n 's/.*kProductVersion = "\(.*\)";/\1/p' "$build/generated/app_info/app_version.h")"
version="${2:-$built}"
# The manifest must announce the version the archive holds, or every start would offer the update again.
if [ "$version" != "$built" ]; then
  echo "version $version differs from the build's $built (set the project version, or MESAVO_BUILD_NUMBER)" >&2
  exit 1
fi
notes="${3:-}"

# The install folder: the program, its helpers and data/, without build leftovers.
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/Mesavo"
for f in mesavo_off mesavo_update_helper mesavo_firewall_helper; do
  [ -e "$build/bin/$f" ] && cp -p "$build/bin/$f" "$stage/Mesavo/"
done
cp -rp "$build/bin/data" "$stage/Mesavo/data"
for f in "$build"/bin/*.so*; do [ -e "$f" ] && cp -p "$f" "$stage/Mesavo/"; done
[ -f "$stage/Mesavo/mesavo_off" ] && [ -f "$stage/Mesavo/data/app.so" ] || { echo "release is missing mesavo_off or data/app.so" >&2; exit 1; }

mkdir -p "$out"
archive="$out/mesavo-$version.zip"
rm -f "$archive"
python3 - "$stage/Mesavo" "$archive" <<'PY'
import os, sys, zipfile
src, dst = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as z:
    for base, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(base, name)
            if os.path.islink(path):
                continue
            rel = os.path.relpath(path, src)
            info = zipfile.ZipInfo.from_file(path, rel)
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read())
PY
sha="$(sha256sum "$archive" | cut -d' ' -f1)"
python3 - "$out/manifest.json" "$version" "$url" "$sha" "$notes" <<'PY'
import json, sys
path, version, url, sha, notes = sys.argv[1:]
with open(path, "w") as f:
    json.dump({"version": version, "downloadUrl": url, "sha256": sha, "notes": notes}, f, ensure_ascii=False, indent=2)
PY
echo "$archive"
echo "sha256 $sha"
