#!/usr/bin/env bash
# Prepares the local print system for the printing tests: a capture backend that keeps every job's file,
# a queue on it ("mesavo-capture") and a queue that refuses every job ("mesavo-reject").
# Needs root (CI runs as root; elsewhere it uses sudo). Safe to run again.
set -euo pipefail

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

capture_dir=${MESAVO_CUPS_CAPTURE_DIR:-/var/spool/mesavo-capture}
backend_dir=/usr/lib/cups/backend
backend=$backend_dir/mesavo-capture

# The backend: with no arguments it lists itself; for a job it copies the document (a file argument, or
# standard input) into the folder named by its device URI, as job-<id>.pdf, readable by the tests.
$sudo install -d -m 0755 "$backend_dir"
$sudo tee "$backend" >/dev/null <<'BACKEND'
#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct mesavo-capture "Unknown" "Mesavo capture"'
  exit 0
fi
dir=${DEVICE_URI#mesavo-capture:}
case "$dir" in /*) ;; *) echo "ERROR: capture folder must be absolute" >&2; exit 1 ;; esac
case "$1" in *[!0-9]*|'') echo "ERROR: bad job id" >&2; exit 1 ;; esac
mkdir -p "$dir"
tmp="$dir/.job-$1.part"
if [ $# -ge 6 ]; then cat "$6" > "$tmp"; else cat > "$tmp"; fi
chmod 0644 "$tmp"
mv "$tmp" "$dir/job-$1.pdf"
exit 0
BACKEND
# Mode 0700: the scheduler runs such backends as root, so they can write the capture folder.
$sudo chmod 0700 "$backend"
$sudo chown root:root "$backend"
$sudo install -d -m 0755 "$capture_dir"

if ! lpstat -r >/dev/null 2>&1 || ! lpstat -r 2>/dev/null | grep -q "is running"; then
  $sudo cupsd
  for _ in $(seq 1 50); do
    lpstat -r 2>/dev/null | grep -q "is running" && break
    sleep 0.1
  done
fi

# Raw queues pass the PDF through unchanged (the scheduler warns that raw queues are deprecated).
$sudo lpadmin -p mesavo-capture -E -v "mesavo-capture:$capture_dir" -m raw
$sudo lpadmin -p mesavo-reject -E -v "mesavo-capture:$capture_dir/rejected" -m raw
$sudo cupsenable mesavo-capture mesavo-reject
$sudo cupsaccept mesavo-capture
$sudo cupsreject -r "refuses every job" mesavo-reject
echo "CUPS test queues ready: mesavo-capture (captures into $capture_dir), mesavo-reject (refuses jobs)"
