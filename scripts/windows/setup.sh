#!/usr/bin/env bash
# Installs what the Windows cross-build and the Wine suite need from Debian's packages.
set -euo pipefail
exec "$(dirname "$0")/../apt_install.sh" \
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev \
  dpkg-dev tcl make cmake perl autoconf automake libtool file openssl \
  nlohmann-json3-dev \
  wine64 wine xvfb xdotool
