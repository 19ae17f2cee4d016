#!/usr/bin/env bash
# Installs the Debian packages missing from the lists of scripts/packages/:
# deps.sh demo (the default: what the system loads at run time and what
# building it needs) or deps.sh tests (those and what the tests need).
set -euo pipefail
cd "$(dirname "$0")/packages"
lists=(runtime.txt build.txt)
case ${1:-demo} in
  demo) ;;
  tests) lists+=(tests.txt) ;;
  *) echo "usage: deps.sh [demo|tests]" >&2; exit 2 ;;
esac

missing=()
while read -r p _; do
  [[ -z $p || $p == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done < <(cat "${lists[@]}")
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
