#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh            release build in build/
#   scripts/build.sh asan       clang + address/undefined sanitizers + fuzz targets in build-asan/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"

case "${1:-release}" in
  release)
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$root/build" -j "$jobs"
    ;;
  asan)
    CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-asan" -G Ninja \
      -DCMAKE_BUILD_TYPE=Debug -DHOST_SANITIZE=ON -DHOST_FUZZ=ON -DHOST_BENCH=OFF >/dev/null
    cmake --build "$root/build-asan" -j "$jobs"
    ;;
  *)
    echo "usage: $0 [release|asan]" >&2
    exit 2
    ;;
esac
