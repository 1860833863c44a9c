#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Run as root, or as a user who may use sudo, on Debian 12.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git python3
  clang libclang-rt-14-dev
  liblua5.4-dev lua-cjson-dev lua-lpeg-dev
  libtbb-dev libssl-dev libcurl4-openssl-dev libcpp-httplib-dev curl
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libsqlite3-dev
  libbz2-dev bsdiff libzip-dev libpng-dev
  libboost-dev
  libfreetype-dev libharfbuzz-dev fonts-dejavu-core fonts-droid-fallback
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: missing packages: ${missing[*]}; run this script as root" >&2
    exit 1
  fi
  as_root=(sudo)
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
