#!/usr/bin/env bash
# Prepares the local print system for the printing tests: a capture backend that keeps every job's file,
# two queues on it that take PDF and pass it on unchanged ("mesavo-pdf", and "mesavo-second" capturing into
# its own folder), a raw queue on it ("mesavo-raw", as a receipt printer is often set up: the job's bytes
# reach the device as they are), a queue that refuses every job ("mesavo-reject") and a queue whose
# printer never answers ("mesavo-dead": a socket device on a loopback port nobody listens on, so its jobs
# are taken and then wait in the queue).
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

# A driver that takes PDF and hands it to the backend unchanged ("-" is no filter), so the captured file is
# the program's own PDF. The scheduler warns that drivers and raw queues are deprecated; both still work.
ppd=$(mktemp)
trap 'rm -f "$ppd"' EXIT
cat >"$ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "MESAVOPD.PPD"
*Manufacturer: "Mesavo"
*Product: "(Mesavo PDF capture)"
*ModelName: "Mesavo PDF capture"
*ShortNickName: "Mesavo PDF capture"
*NickName: "Mesavo PDF capture"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: ""
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: ""
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
PPD
$sudo lpadmin -p mesavo-pdf -E -v "mesavo-capture:$capture_dir" -P "$ppd"
$sudo lpadmin -p mesavo-second -E -v "mesavo-capture:$capture_dir/second" -P "$ppd"
$sudo lpadmin -p mesavo-raw -E -v "mesavo-capture:$capture_dir/raw" -m raw
$sudo lpadmin -p mesavo-reject -E -v "mesavo-capture:$capture_dir/rejected" -m raw
$sudo cupsenable mesavo-pdf mesavo-second mesavo-raw mesavo-reject
$sudo cupsaccept mesavo-pdf mesavo-second mesavo-raw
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
echo "CUPS test queues ready: mesavo-pdf (captures PDF into $capture_dir), mesavo-second (into" \
  "$capture_dir/second), mesavo-raw (raw, into $capture_dir/raw), mesavo-reject (refuses jobs)," \
  "mesavo-dead (socket://127.0.0.1:$dead_port, never answers)"
