#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev libssl-dev nlohmann-json3-dev libcurl4-openssl-dev libzip-dev libpng-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  openssl zip unzip python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
