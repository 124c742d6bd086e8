#!/usr/bin/env bash
# Sets up the machine, builds Velmora and runs it on the simulated desktop, in the build folder
# (which holds data.dat, the configuration and the speech_libs stand-ins). Events are echoed on
# the terminal; drive the desktop from another terminal with build/simctl (see README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
cd build
export VELMORA_SIM_ECHO=1
export VELMORA_SIM_CONTROL="${VELMORA_SIM_CONTROL:-$PWD/velmora.sock}"
echo "Velmora runs in $PWD; control socket: $VELMORA_SIM_CONTROL"
exec ./velmora
