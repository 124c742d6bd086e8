#!/usr/bin/env bash
# The Wine suite: runs the Windows distribution end to end under Wine on a private X server.
#   tests/wine/run.sh [DIST [HELPERS]]   (defaults: build-win/dist, build-win/wine-tests)
# Each case runs in a fresh copy of DIST. The stand-in NVDA client records what Velmora speaks
# in the file VELMORA_SPEECH_LOG names; testwin.exe records the clicks it receives.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
dist=$(realpath "${1:-$root/build-win/dist}")
helpers=$(realpath "${2:-$root/build-win/wine-tests}")
limit=60  # seconds, the bound of every wait

for f in "$dist/velmora.exe" "$helpers/testwin.exe" "$helpers/wininput.exe"; do
  [ -f "$f" ] || { echo "wine suite: $f is missing (run scripts/windows/build.sh)" >&2; exit 1; }
done

tmp=$(mktemp -d /tmp/velmora-wine.XXXXXX)
export HOME=$tmp/home WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installer boxes while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
mkdir -p "$HOME"
# A null ALSA device: PlaySound succeeds without a sound card.
echo 'pcm.!default { type null }' >"$HOME/.asoundrc"

xvfb_pid=
started_pids=()
teardown() {
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
  local pid
  for pid in "${started_pids[@]}" $xvfb_pid; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$tmp"
}
trap teardown EXIT
trap 'exit 130' INT TERM

# wait_for SECONDS COMMAND...: polls until the command succeeds; fails after SECONDS.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

has_line() { [ -f "$1" ] && grep -qxF -- "$2" "$1"; }
count_lines() { local n; n=$(grep -cxF -- "$2" "$1" 2>/dev/null); echo "${n:-0}"; }
running() { kill -0 "$1" 2>/dev/null; }

# wait_exit PID SECONDS: the process's exit status, or 124 when it still runs after SECONDS.
wait_exit() {
  if ! wait_for "$2" eval "! running $1"; then return 124; fi
  wait "$1"
}

# --- The X server, on a display it picks itself, and the Wine prefix.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
if ! wait_for 30 grep -q '[0-9]' "$tmp/display"; then
  echo "wine suite: Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1
fi
export DISPLAY=:$(tr -dc 0-9 <"$tmp/display")

started=$SECONDS
# Unmanaged windows: without a window manager each close would otherwise cost seconds.
if ! { timeout 300 wineboot -i && timeout 120 wineserver -w &&
       timeout 120 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f &&
       timeout 120 wineserver -w; } >"$tmp/wineboot.log" 2>&1; then
  echo "wine suite: the Wine prefix could not be made" >&2; cat "$tmp/wineboot.log" >&2; exit 1
fi
echo "wine suite: prefix ready in $((SECONDS - started)) s on display $DISPLAY"

# --- Helpers of the cases. Each case gets its own folder $case with a copy of the distribution.
case_dir=
speech_log=
new_case() {
  case_dir=$tmp/cases/$1
  mkdir -p "$tmp/cases"
  cp -r "$dist" "$case_dir"
  speech_log=$case_dir.speech.log
  : >"$speech_log"
  # Windows path of the speech log: Wine's drive Z: is the Unix root.
  export VELMORA_SPEECH_LOG="Z:$speech_log"
}

# start_velmora: runs velmora.exe in the case folder in the background; sets velmora_pid.
velmora_pid=
start_velmora() {
  (cd "$case_dir" && exec wine velmora.exe </dev/null >>"$case_dir.stdout" 2>&1) &
  velmora_pid=$!
  started_pids+=("$velmora_pid")
}

# wait_ready: waits until Velmora has said it is ready, or has ended.
wait_ready() {
  wait_for "$limit" eval 'has_line "$speech_log" "Velmora is ready!" || ! running $velmora_pid'
  has_line "$speech_log" "Velmora is ready!" && return 0
  if running "$velmora_pid"; then
    local box
    box=$(WININPUT_TIMEOUT_MS=1000 wininput closebox Error) && box=" (a box said: ${box%$'\r'})"
    fail "\"Velmora is ready!\" was not spoken within $limit s${box}"
  else
    wait "$velmora_pid"
    fail "Velmora ended with status $? before it was ready"
  fi
  return 1
}

# wininput ARGS...: the input tool, run from the case folder.
wininput() { (cd "$case_dir" && WININPUT_TIMEOUT_MS=${WININPUT_TIMEOUT_MS:-$((limit * 1000))} wine "$helpers/wininput.exe" "$@" </dev/null); }

# press_until SECONDS CHECK KEYS...: sends the keys until CHECK holds; a key that comes before
# Velmora's hook is in place is lost, so it is sent again.
press_until() {
  local deadline=$((SECONDS + $1)) check=$2; shift 2
  while [ "$SECONDS" -lt "$deadline" ]; do
    wininput keys "$@" || return 1
    wait_for 3 eval "$check" && return 0
  done
  return 1
}

failure=
fail() { failure=${failure:+$failure; }$*; }

show_case_files() {
  local f
  for f in "$case_dir/Velmora.log" "$speech_log" "$case_dir.clicks" "$case_dir.uia.log" "$case_dir.stdout"; do
    [ -s "$f" ] || continue
    echo "  --- ${f#"$tmp"/}"
    sed 's/^/  | /' "$f" | tail -n 30
  done
}

passed=0
failed=0
run_case() {
  local name=$1
  failure=
  new_case "$name"
  "case_$name"
  if [ -z "$failure" ]; then
    echo "PASS $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name: $failure"
    show_case_files
    failed=$((failed + 1))
  fi
  # Every Windows process of the case ends with it.
  wineserver -k 2>/dev/null
  timeout 60 wineserver -w 2>/dev/null
  local pid
  for pid in "${started_pids[@]}"; do wait "$pid" 2>/dev/null; done
  started_pids=()
}

# --- The cases.

# A first start writes the settings and the log and speaks through the running screen reader.
case_first_start() {
  [ ! -e "$case_dir/settings.json" ] || fail "the distribution holds a settings.json"
  start_velmora
  wait_ready || return
  running "$velmora_pid" || fail "Velmora ended after start-up"
  [ "$(count_lines "$speech_log" "Velmora is ready!")" -eq 1 ] || fail "\"Velmora is ready!\" spoken more than once"
  ! grep -qE '^(pc-talker|zdsr): ' "$speech_log" || fail "a screen reader that does not run was given text"
  if [ -f "$case_dir/settings.json" ]; then
    python3 - "$case_dir/settings.json" <<'EOF' || fail "settings.json is not the defaults in CR LF lines"
import json, sys
data = open(sys.argv[1], "rb").read()
assert b"\r\n" in data and b"\r\r" not in data and data.count(b"\n") == data.count(b"\r\n")
assert "play_start_shutdown_sounds" in json.loads(data)
EOF
  else
    fail "settings.json was not written"
  fi
  grep -qE '^INFO: Initializing\. [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2},[0-9]{3}'$'\r''?$' \
    "$case_dir/Velmora.log" 2>/dev/null || fail "Velmora.log lacks \"INFO: Initializing. <time>\""
  ! grep -q $'\r\r' "$case_dir/Velmora.log" 2>/dev/null || fail "Velmora.log has doubled line ends"
}

# A second instance is refused with a box, and ends with status 1; the first runs on.
case_second_instance() {
  start_velmora
  local first=$velmora_pid
  wait_ready || return
  start_velmora
  local second=$velmora_pid text status
  text=$(wininput closebox Error)
  status=$?
  [ "$status" -eq 0 ] || fail "no box captioned \"Error\" was closed (wininput status $status)"
  [ "${text%$'\r'}" = "The Velmora is already running" ] || fail "the box says \"$text\""
  wait_exit "$second" "$limit"
  status=$?
  [ "$status" -eq 1 ] || fail "the second instance ended with status $status, not 1"
  running "$first" || fail "the first instance ended"
  [ "$(count_lines "$speech_log" "Velmora is ready!")" -eq 1 ] || fail "the second instance spoke"
  [ "$(grep -c '^INFO: Initializing\. ' "$case_dir/Velmora.log" 2>/dev/null)" = 1 ] ||
    fail "the log does not hold exactly one \"Initializing\" record"
}

# A Kontakt window in front: the virtual menu speaks its items and clicks at the item's
# window-relative points.
case_kontakt_menu() {
  local title="Kontakt (x64 bridged)" left=100 top=50 clicks=$case_dir.clicks
  start_velmora
  wait_ready || return
  (cd "$case_dir" && exec wine "$helpers/testwin.exe" "$title" $left $top 1000 700 "Z:$clicks" </dev/null \
    >>"$case_dir.stdout" 2>&1) &
  started_pids+=($!)
  wait_for "$limit" has_line "$clicks" ready || { fail "testwin did not show its window"; return; }
  wininput foreground "$title" || { fail "the Kontakt window could not be brought to the front"; return; }

  # Ctrl+Alt+V: sent again until the menu answers; a second toggle turns it off, so look at
  # the latest answer.
  local deadline=$((SECONDS + limit)) answer=
  while [ "$SECONDS" -lt "$deadline" ]; do
    wininput keys 162 164 86 || break
    wait_for 3 grep -qE '^Virtual menu (on|off)$' "$speech_log"
    answer=$(grep -E '^Virtual menu (on|off)$' "$speech_log" | tail -n1)
    [ "$answer" = "Virtual menu on" ] && break
  done
  [ "$answer" = "Virtual menu on" ] || { fail "Ctrl+Alt+V did not turn the virtual menu on"; return; }

  wininput keys 39
  wait_for "$limit" has_line "$speech_log" "Load patch button <CTRL>+l. Loads a new patch" ||
    { fail "the right arrow did not speak the first item"; return; }

  wininput keys 13
  wait_for "$limit" eval '[ "$(grep -c "^click " "$clicks")" -ge 2 ]' || fail "Enter did not click twice"
  local got expected
  got=$(grep '^click ' "$clicks" | tr -d '\r')
  expected=$(printf 'click %d %d\nclick %d %d' $((left + 674)) $((top + 52)) $((left + 716)) $((top + 109)))
  [ "$got" = "$expected" ] || fail "clicks were [$(echo $got)], expected [$(echo $expected)]"
  ! grep -qE '^(pc-talker|zdsr): ' "$speech_log" || fail "a screen reader that does not run was given text"
}

# Ctrl+Alt+Q ends Velmora with status 0, a farewell and the log record.
case_quit_hotkey() {
  start_velmora
  wait_ready || return
  press_until "$limit" "! running $velmora_pid" 162 164 81 || { fail "Ctrl+Alt+Q did not end Velmora"; return; }
  wait_exit "$velmora_pid" 5
  local status=$?
  [ "$status" -eq 0 ] || fail "Velmora ended with status $status, not 0"
  grep -q '^INFO: Exiting\. ' "$case_dir/Velmora.log" 2>/dev/null || fail "Velmora.log lacks \"INFO: Exiting. \""
  has_line "$speech_log" "Velmora is terminated" || fail "\"Velmora is terminated\" was not spoken"
}

cases=(first_start second_instance kontakt_menu quit_hotkey)
# Further groups of cases, one file each (tests/wine/cases_*.sh); each appends its names to cases.
for group in "$root"/tests/wine/cases_*.sh; do
  [ -f "$group" ] && . "$group"
done
# VELMORA_WINE_CASES="a b" runs only the cases named.
for name in "${cases[@]}"; do
  if [ -n "${VELMORA_WINE_CASES:-}" ] && [[ " $VELMORA_WINE_CASES " != *" $name "* ]]; then continue; fi
  run_case "$name"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
