#!/usr/bin/env bash
# Prepares the local print system for the printing tests: a capture backend that keeps every job's file,
# a queue on it ("mesavo-capture"), a queue that refuses every job ("mesavo-reject") and a queue whose printer
# never answers ("mesavo-dead": a socket device on a loopback port nobody listens on, so its jobs are taken
# and then wait in the queue).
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

# A port with no listener; the scheduler's socket backend then keeps retrying and the job never prints.
dead_port=""
for port in ${MESAVO_CUPS_DEAD_PORT:-} 9 47 19999 29999; do
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    dead_port=$port
    break
  fi
done
[ -n "$dead_port" ] || { echo "No free loopback port for the dead queue" >&2; exit 1; }
$sudo lpadmin -p mesavo-dead -E -v "socket://127.0.0.1:$dead_port" -m raw
$sudo cupsenable mesavo-dead
$sudo cupsaccept mesavo-dead
# Jobs left over by earlier runs would keep the printer busy.
$sudo cancel -a mesavo-dead 2>/dev/null || true
echo "CUPS test queues ready: mesavo-capture (captures into $capture_dir), mesavo-reject (refuses jobs)," \
  "mesavo-dead (socket://127.0.0.1:$dead_port, never answers)"
