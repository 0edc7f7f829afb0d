#!/usr/bin/env bash
# Installs every Debian package the project needs; skips what is present.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql qt6-charts-dev libqt6opengl6-dev libgl-dev qt6-translations-l10n locales
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
  libpcre2-dev libxlsxwriter-dev libzip-dev libcurl4-openssl-dev libssl-dev
  googletest libgmock-dev libgtest-dev libbenchmark-dev
  sqlite3 libsqlite3-dev
  clang-14 libclang-rt-14-dev
  postgresql-15 postgresql-client-15 libpq-dev
  python3 python3-aiosmtpd openssl
  fonts-dejavu-core
  xvfb xdotool openbox x11-utils
  poppler-utils
)
# Heavy packages only the benchmarks use ("install-deps.sh --bench", run by
# make bench): the office suite's command line is the .xlsx benchmark's floor.
if [ "${1:-}" = "--bench" ]; then
  PKGS+=(libreoffice-calc-nogui)
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything present"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
