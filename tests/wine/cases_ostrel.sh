# Wine cases of Ostrel, the update installer (sourced by run.sh). Ostrel is started as Velmora's
# hand-over starts it: through the interpreter's "start" with Velmora's process id, the update
# folder, the installation folder and the answer. These cases leave Wine's robocopy, a stub that
# moves nothing, in place, so the extracted files stay in "tmp"; the update cases show the move
# through a stand-in robocopy (cases_update.sh).

# winpath PATH: the Windows form of a Unix path (Wine's drive Z: is the Unix root).
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

# crlf TEXT...: the lines, each ended with CR LF.
crlf() { printf '%s\r\n' "$@"; }

# velmora_windows_pid: the id Windows gives the running Velmora; sets velmora_wpid.
velmora_wpid=
velmora_windows_pid() {
  velmora_wpid=$(wininput pid velmora.exe) || { fail "velmora.exe is not among the processes"; return 1; }
  velmora_wpid=${velmora_wpid%$'\r'}
}

# hand_over LINE...: runs the lines as one batch in the installation folder, as Velmora's
# interpreter runs its "start" line.
hand_over() {
  crlf "@echo off" "$@" >"$case_dir.handover.bat"
  (cd "$case_dir" && wine cmd /c "$(winpath "$case_dir.handover.bat")" </dev/null >>"$case_dir.stdout" 2>&1)
}

show_ostrel_files() {
  local f
  for f in "$case_dir/Ostrel.log" "$case_dir/_updater.bat"; do
    [ -s "$f" ] || continue
    echo "  --- ${f#"$tmp"/}"
    sed 's/^/  | /' "$f" | tail -n 30
  done
}

# hand_over_update UPDATE: starts Velmora and hands over to Ostrel as Velmora's hand-over does, with
# the update folder UPDATE, this case's folder and the answer "y"; fails unless Velmora is ended.
hand_over_update() {
  start_velmora
  wait_ready || return 1
  velmora_windows_pid || return 1
  hand_over "start \"\" \"$(winpath "$case_dir")\\ostrel.exe\" $velmora_wpid \"$(winpath "$1")\" \"$(winpath "$case_dir")\" y"
  wait_exit "$velmora_pid" "$limit"
  [ $? -ne 124 ] || { fail "Velmora was not ended"; show_ostrel_files; return 1; }
}

# The update installed in a working folder: Ostrel ends Velmora, extracts into "tmp", deletes the
# archive and starts its script, which starts Velmora again on the answer "y".
case_ostrel_install() {
  local update=$case_dir.update
  mkdir -p "$update"
  "$helpers/make_zip" "$update/velmora_app" readme.txt "new version" sub/ "" sub/deeper/data.bin payload ||
    { fail "make_zip failed"; return; }
  hand_over_update "$update" || return
  # The script starts Velmora again from the working folder; the new one says it is ready.
  wait_for "$limit" eval '[ "$(count_lines "$speech_log" "Velmora is ready!")" -ge 2 ]' ||
    fail "Velmora was not started again by the script"
  [ "$(cat "$case_dir/tmp/readme.txt" 2>/dev/null)" = "new version" ] || fail "tmp/readme.txt was not extracted"
  [ "$(cat "$case_dir/tmp/sub/deeper/data.bin" 2>/dev/null)" = "payload" ] || fail "tmp/sub/deeper/data.bin was not extracted"
  [ ! -e "$update/velmora_app" ] || fail "the archive was not deleted"
  grep -qF "INFO: Processing $(winpath "$update")\\velmora_app. " "$case_dir/Ostrel.log" 2>/dev/null ||
    fail "Ostrel.log lacks the Processing record"
  ! grep -q '^ERROR' "$case_dir/Ostrel.log" 2>/dev/null || fail "Ostrel.log has an error record"
  [ "$(grep -c '^INFO: Initializing\. ' "$case_dir/Velmora.log" 2>/dev/null)" = 2 ] ||
    fail "Velmora.log does not hold two starts"
  [ -n "$failure" ] && show_ostrel_files
}

# A working folder at a drive's root, the answer "n": Ostrel reads the root "V:\" from "V:\\",
# and writes the script byte for byte, the root's backslash doubled where robocopy reads it.
case_ostrel_drive_root() {
  local update=$case_dir.update
  mkdir -p "$update"
  "$helpers/make_zip" "$update/velmora_app" readme.txt "new version" || { fail "make_zip failed"; return; }
  ln -s "$case_dir" "$WINEPREFIX/dosdevices/v:"
  start_velmora
  wait_ready || return
  velmora_windows_pid || return
  hand_over 'cd /d V:\' "start \"\" \"V:\\ostrel.exe\" $velmora_wpid \"$(winpath "$update")\" \"V:\\\\\" n"

  wait_exit "$velmora_pid" "$limit"
  [ $? -ne 124 ] || { fail "Velmora was not ended"; rm -f "$WINEPREFIX/dosdevices/v:"; show_ostrel_files; return; }
  wait_for "$limit" test -f "$case_dir/_updater.bat" || fail "no _updater.bat was written"
  local ostrel_id
  ostrel_id=$(sed -n 's/^taskkill \/t \/f \/PID \([0-9]*\)\r$/\1/p' "$case_dir/_updater.bat")
  local expected=$case_dir.expected.bat
  { crlf "" "@echo off" "timeout 1" "taskkill /t /f /PID $ostrel_id" \
      'robocopy "V:\\tmp" "V:\\" /MOVE /E' $'\t\t\t' 'rmdir "V:\\tmp"' "exit"; printf '\t\t\t'; } >"$expected"
  [ -n "$ostrel_id" ] && cmp -s "$expected" "$case_dir/_updater.bat" || fail "_updater.bat is not the expected bytes"
  [ "$(cat "$case_dir/tmp/readme.txt" 2>/dev/null)" = "new version" ] || fail "tmp/readme.txt was not extracted"
  grep -qF "INFO: ['V:\\\\ostrel.exe', '$velmora_wpid', '$(winpath "$update" | sed 's/\\/\\\\/g')', 'V:\\\\', 'n']. " \
    "$case_dir/Ostrel.log" 2>/dev/null || fail "Ostrel.log lacks the argument list with 'V:\\\\'"
  [ "$(grep -c '^INFO: Initializing\. ' "$case_dir/Velmora.log" 2>/dev/null)" = 1 ] ||
    fail "Velmora was started again on the answer n"
  rm -f "$WINEPREFIX/dosdevices/v:"
  [ -n "$failure" ] && show_ostrel_files
}

# ostrel_failure_box [MORE]: closes the last box of a failed run and checks its text; MORE is what
# it says of the errors the other boxes did not show.
ostrel_failure_box() {
  local text
  text=$(wininput closebox "Update failed") || { fail "no \"Update failed\" box came"; return 1; }
  [ "${text%$'\r'}" = "The update could not be installed. ${1:-}Read the 'Ostrel.log' file for more information" ] ||
    fail "the last box says \"$text\""
}

# velmora_started_again: the Velmora that Ostrel ended is started again from the working folder and
# says it is ready a second time.
velmora_started_again() {
  wait_for "$limit" eval '[ "$(count_lines "$speech_log" "Velmora is ready!")" -ge 2 ]' ||
    { fail "Velmora was not started again"; return 1; }
  wininput pid velmora.exe >/dev/null || fail "velmora.exe does not run"
  [ "$(grep -c '^INFO: Initializing\. ' "$case_dir/Velmora.log" 2>/dev/null)" = 2 ] ||
    fail "Velmora.log does not hold two starts"
}

# A damaged member: three "Error extracting" boxes and the last box, closed by the test, no
# script, status 0, and Velmora started again.
case_ostrel_damaged_archive() {
  local update=$case_dir.update
  mkdir -p "$update"
  "$helpers/make_zip" "$update/velmora_app" good.txt fine bad.bin DAMAGED-MEMBER-CONTENT ||
    { fail "make_zip failed"; return; }
  python3 - "$update/velmora_app" <<'PY' || { fail "the archive could not be damaged"; return; }
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.find(b"DAMAGED-MEMBER-CONTENT")
data[at] ^= 0x55
open(sys.argv[1], "wb").write(data)
PY
  start_velmora
  wait_ready || return
  velmora_windows_pid || return
  # Started directly, so that its exit status can be seen.
  (cd "$case_dir" && exec wine ostrel.exe "$velmora_wpid" "$(winpath "$update")" "$(winpath "$case_dir")" y \
    </dev/null >>"$case_dir.stdout" 2>&1) &
  local ostrel_pid=$!
  started_pids+=("$ostrel_pid")
  local i text
  for i in 1 2 3; do
    text=$(wininput closebox "Error extracting") || { fail "box $i of \"Error extracting\" did not come"; break; }
    [[ ${text%$'\r'} == "cannot read member 'bad.bin': "* ]] || fail "box $i says \"$text\""
  done
  ostrel_failure_box
  wait_exit "$ostrel_pid" "$limit"
  local status=$?
  [ "$status" -eq 0 ] || fail "Ostrel ended with status $status, not 0"
  running "$velmora_pid" && fail "the first Velmora still runs"
  velmora_started_again
  [ ! -e "$case_dir/_updater.bat" ] || fail "a script was written"
  [ "$(cat "$case_dir/tmp/good.txt" 2>/dev/null)" = "fine" ] || fail "tmp/good.txt was not extracted"
  [ ! -e "$case_dir/tmp/bad.bin" ] || fail "the damaged member was left half written"
  [ ! -e "$update/velmora_app" ] || fail "the archive was not deleted"
  [ "$(grep -c "^ERROR: Error while attempting to extract file: cannot read member 'bad.bin'" "$case_dir/Ostrel.log" 2>/dev/null)" = 3 ] ||
    fail "Ostrel.log does not hold three error records"
  [ -n "$failure" ] && show_ostrel_files
}

# A download that is no archive (a captive portal's page) reaches Ostrel through the hand-over:
# Ostrel has ended Velmora, so it says in a box that the update could not be installed and starts
# the installed Velmora again, untouched.
case_ostrel_no_archive() {
  local update=$case_dir.update
  mkdir -p "$update"
  echo "<html><body>Sign in to the network</body></html>" >"$update/velmora_app"
  local before
  before=$(cd "$case_dir" && sha256sum velmora.exe ostrel.exe velmora.config.json ca.pem)
  hand_over_update "$update" || return
  ostrel_failure_box
  velmora_started_again
  grep -q "^ERROR: Error while running the program: cannot open .* as a ZIP archive: Not a zip archive\. " \
    "$case_dir/Ostrel.log" 2>/dev/null || fail "Ostrel.log lacks the error record"
  [ "$(cd "$case_dir" && sha256sum velmora.exe ostrel.exe velmora.config.json ca.pem)" = "$before" ] ||
    fail "the installation was changed"
  [ ! -e "$case_dir/_updater.bat" ] || fail "a script was written"
  [ -n "$failure" ] && show_ostrel_files
}

# Forty members refused for their names: one try each, no waits, ten "Error extracting" boxes and a
# last box that counts the thirty more in the log; then Velmora again.
case_ostrel_refused_names() {
  local update=$case_dir.update members=() i
  mkdir -p "$update"
  for i in $(seq 1 40); do
    case $((i % 4)) in
      0) members+=("con.$i.txt" x) ;;
      1) members+=("s$i.txt:stream" x) ;;
      2) members+=("d$i/aux.c" x) ;;
      3) members+=("lpt1.$i" x) ;;
    esac
  done
  "$helpers/make_zip" "$update/velmora_app" "${members[@]}" || { fail "make_zip failed"; return; }
  hand_over_update "$update" || return
  local text
  for i in $(seq 1 10); do
    text=$(wininput closebox "Error extracting") || { fail "box $i of \"Error extracting\" did not come"; break; }
    [[ ${text%$'\r'} == "refused member '${members[$(( (i - 1) * 2 ))]}': "* ]] || fail "box $i says \"$text\""
  done
  ostrel_failure_box "The 'Ostrel.log' file holds 30 more errors than were shown. "
  velmora_started_again
  [ "$(grep -c "^ERROR: Error while attempting to extract file: refused member " "$case_dir/Ostrel.log" 2>/dev/null)" = 40 ] ||
    fail "Ostrel.log does not hold forty error records"
  WININPUT_TIMEOUT_MS=500 wininput closebox "Error extracting" >/dev/null && fail "an eleventh error box came"
  [ -n "$failure" ] && show_ostrel_files
}

cases+=(ostrel_install ostrel_drive_root ostrel_damaged_archive ostrel_no_archive ostrel_refused_names)
