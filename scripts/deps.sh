#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev liblua5.4-dev libffi-dev unixodbc-dev
  clang libclang-rt-14-dev
  unixodbc libsqliteodbc odbc-postgresql postgresql
  libtiff-dev libgif-dev libjpeg62-turbo-dev libpng-dev libmagickwand-6.q16-dev
  libx11-dev libxtst-dev xvfb  # the X11 display and its test
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core libcairo2-dev poppler-utils  # fonts, printing to PDF
  fonts-wine  # the raster faces' bitmap fonts (.FON)
  python3-dbf libdbd-xbase-perl  # independent xBase readers and writers for the tests
  cups-daemon cups-client  # a CUPS scheduler that the print tests start with a queue of their own
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
