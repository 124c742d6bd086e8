#!/usr/bin/env bash
# Cross-builds the Windows programs into build-win/ and assembles the distribution folder
# build-win/dist/: velmora.exe, ostrel.exe, data.dat, velmora.config.json, the CA file and
# speech_libs/ (the stand-in screen-reader clients, for tests only). Also builds the Wine
# suite's helpers into build-win/wine-tests/.
set -euo pipefail
cd "$(dirname "$0")/../.."

host=x86_64-w64-mingw32
build=build-win
dist=$build/dist
linux_build=build
config=config/velmora.config.json

scripts/setup.sh
deps=$(scripts/windows/deps.sh | tail -n1)

log() { echo "windows/build.sh: $*" >&2; }

# --- The programs.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DVELMORA_WIN_DEPS="$deps" \
  -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
cmake --build "$build" --target velmora ostrel

# --- The test helpers: stand-in screen-reader clients, system voice and UI Automation client, a
# plug-in window and one of standard controls, an input tool, a reader of program files'
# resources, a ZIP writer, a stand-in update installer that records how it was started and a
# stand-in robocopy that does the update script's move (Wine's own is a stub).
helpers=$build/wine-tests
standins=$build/speech-standins
mkdir -p "$helpers" "$standins"
cflags=(-O2 -Wall -Wextra -Werror -static -static-libgcc)
cc=$host-gcc-posix
$cc "${cflags[@]}" -shared -o "$standins/nvdaControllerClient64.dll" tests/wine/nvda_standin.c
$cc "${cflags[@]}" -shared -o "$standins/pctkusr64.dll" tests/wine/pctalker_standin.c
$cc "${cflags[@]}" -shared -o "$standins/ZDSRAPI_x64.dll" tests/wine/zdsr_standin.c
$cc "${cflags[@]}" -municode -o "$helpers/testwin.exe" tests/wine/testwin.c -lgdi32
$cc "${cflags[@]}" -municode -o "$helpers/wininput.exe" tests/wine/wininput.c
# The update archives of the installer's cases are made on the Linux side, through libzip.
gcc -O2 -Wall -Wextra -Werror -o "$helpers/make_zip" tests/wine/make_zip.c $(pkg-config --cflags --libs libzip)
$cc "${cflags[@]}" -municode -o "$helpers/ostrel_standin.exe" tests/wine/ostrel_standin.c
$cc "${cflags[@]}" -municode -o "$helpers/robocopy_standin.exe" tests/wine/robocopy_standin.c
$cc "${cflags[@]}" -municode -o "$helpers/fileinfo.exe" tests/wine/fileinfo.c -lversion
$cc "${cflags[@]}" -shared -o "$helpers/sapi_standin.dll" tests/wine/sapi_standin.c -lole32 -luuid
$cc "${cflags[@]}" -shared -o "$helpers/uia_standin.dll" tests/wine/uia_standin.c -lole32 -loleaut32 -luuid
$cc "${cflags[@]}" -municode -o "$helpers/uiawin.exe" tests/wine/uiawin.c -lcomctl32

# --- data.dat, made by the Linux build's make_data from the same configuration file.
if [ ! -f "$linux_build/build.ninja" ]; then
  cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$linux_build" --target make_data

# --- The CA file the configuration names: the repository's, or a development CA made here
# once (its key stays in the build folder and never enters the distribution).
ca_file=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["ca_file"])' "$config")
ca_source=config/$ca_file
if [ ! -f "$ca_source" ]; then
  ca_source=$build/dev-ca/$ca_file
  if [ ! -f "$ca_source" ]; then
    mkdir -p "$build/dev-ca"
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Velmora development CA" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
      -keyout "$build/dev-ca/ca.key" -out "$ca_source" 2>/dev/null
    log "made a development CA: $ca_source"
  fi
fi

# --- The distribution folder, made anew.
rm -rf "$dist"
mkdir -p "$dist/speech_libs"
cp "$build/velmora.exe" "$build/ostrel.exe" "$dist/"
"$linux_build/make_data" --config "$config" --out "$dist/data.dat"
cp "$config" "$dist/velmora.config.json"
cp "$ca_source" "$dist/$ca_file"
cp "$standins"/*.dll "$dist/speech_libs/"

# --- Each program must run from the folder alone: it may import system DLLs only.
system_dlls='^(kernel32|user32|gdi32|winmm|ole32|oleaut32|advapi32|ws2_32|crypt32|bcrypt|msvcrt|shell32|shcore|comctl32|comdlg32|uxtheme|dwmapi|version|shlwapi|psapi|dbghelp|imm32|uiautomationcore|setupapi|rpcrt4|secur32|wldap32|ntdll|iphlpapi|userenv|winhttp|wininet|normaliz|api-ms-win-[a-z0-9-]+)\.dll$'
bad=0
for exe in "$dist"/*.exe "$dist"/speech_libs/*.dll; do
  imports=$($host-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  for dll in $imports; do
    if ! [[ $dll =~ $system_dlls ]]; then
      log "$exe imports $dll, which is not a system DLL"
      bad=1
    fi
  done
done
# Neither program has a console: a console program would open a window of its own.
for exe in "$dist"/*.exe; do
  subsystem=$($host-objdump -p "$exe" | sed -n 's/^Subsystem\s*//p')
  if [[ $subsystem != *"(Windows GUI)"* ]]; then
    log "$exe is not a GUI program"
    bad=1
  fi
done
[ "$bad" -eq 0 ] || exit 1

log "distribution in $dist:"
(cd "$dist" && find . -type f | sort | sed 's|^\./|  |') >&2
