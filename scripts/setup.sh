#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages.
set -euo pipefail
exec "$(dirname "$0")/apt_install.sh" \
  build-essential cmake ninja-build pkg-config \
  libsqlite3-dev libssl-dev nlohmann-json3-dev libcurl4-openssl-dev libzip-dev libpng-dev zlib1g-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  openssl curl zip unzip python3
