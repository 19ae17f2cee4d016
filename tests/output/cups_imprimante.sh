#!/usr/bin/env bash
# Runs the print tests' system-spooler case against a CUPS scheduler made
# for the run: its configuration in a temporary folder, listening on a free
# local port, with one queue whose device is a file (a filter of its own
# hands the PDF on as it is); stopped and removed at the end. Exit 77
# (skipped) when the scheduler or its clients are not installed.
# Usage: cups_imprimante.sh TEST_PROGRAM
set -euo pipefail
prog=$1

cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
daemon=/usr/lib/cups/daemon
if [[ ! -x "$cupsd" || ! -x "$daemon/cups-exec" ]] || ! command -v lpadmin >/dev/null || ! command -v lp >/dev/null; then
  echo "SKIP: the CUPS scheduler (cups-daemon) or its clients (cups-client) are not installed"
  exit 77
fi

dir=$(mktemp -d /tmp/kv-cups.XXXXXX)
pid=
fin() {
  if [[ -n "$pid" ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap fin EXIT
mkdir -p "$dir"/{spool,cache,state,tmp,log,out,bin/filter}
ln -s "$daemon" "$dir/bin/daemon"
cat >"$dir/bin/filter/kvcopie" <<'FILTER'
#!/bin/sh
exec cat "${6:--}"
FILTER
chmod 755 "$dir/bin/filter/kvcopie"
cat >"$dir/cups-files.conf" <<CONF
FileDevice Yes
ServerRoot $dir
ServerBin $dir/bin
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
CONF
cat >"$dir/kvfichier.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "KVFICHIE.PPD"
*Manufacturer: "Korvan"
*Product: "(PDF file)"
*ModelName: "PDF file"
*ShortNickName: "PDF file"
*NickName: "PDF file"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 kvcopie"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultPageRegion: A4
*PageRegion A4/A4: ""
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
PPD

# A free port: the scheduler is started on a few random ones until one answers.
for _ in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 40000))
  cat >"$dir/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
CONF
  "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
  pid=$!
  export CUPS_SERVER=127.0.0.1:$port
  for _ in $(seq 50); do
    lpstat -r >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  lpstat -r >/dev/null 2>&1 && break
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
done
if [[ -z "$pid" ]]; then
  cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null || true
  exit 1
fi
# A scheduler that has just begun to answer may still refuse a new queue
# for a moment: asked again, its last refusal shown if it never takes it.
queue=
for _ in $(seq 30); do
  if lpadmin -p KVFICHIER -E -v "file://$dir/out/document.pdf" -P "$dir/kvfichier.ppd" 2>"$dir/log/lpadmin.err"; then
    queue=1
    break
  fi
  sleep 0.1
done
if [[ -z "$queue" ]]; then
  echo "the queue could not be made:"; cat "$dir/log/lpadmin.err" "$dir/log/error_log" 2>/dev/null || true
  exit 1
fi

KV_CUPS_SORTIE=$dir/out/document.pdf "$prog" --gtest_filter='ImpCups.*' || { cat "$dir/log/error_log" 2>/dev/null; exit 1; }
