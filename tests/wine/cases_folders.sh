# Wine cases of folders named outside ASCII (sourced by run.sh): Windows reads a narrow file name
# in the ANSI code page, so every file the programs open must be opened through its wide name.
# Uses winpath and crlf (cases_ostrel.sh) and the update cases' functions (cases_update.sh).

# move_case_to PATH: the case's folder moves to PATH (its parents are made), and the case goes on
# there.
move_case_to() {
  mkdir -p "$(dirname "$1")"
  mv "$case_dir" "$1"
  case_dir=$1
}

# Ostrel on its own in a folder named "café" and in one named "日本": it writes its log there,
# in CR LF lines, with its argument list and the error of a process id that does not exist.
case_folders_ostrel_alone() {
  local name folder status
  for name in café 日本; do
    folder=$case_dir/$name
    mkdir -p "$folder"
    (cd "$folder" && exec wine "$case_dir/ostrel.exe" 4194305 "$(winpath "$folder")\\temp-TW" "$(winpath "$folder")" y \
      </dev/null >>"$case_dir.stdout" 2>&1) &
    local ostrel_pid=$!
    started_pids+=("$ostrel_pid")
    wait_exit "$ostrel_pid" "$limit"
    status=$?
    [ "$status" -eq 0 ] || { fail "in $name Ostrel ended with status $status, not 0"; continue; }
    [ -f "$folder/Ostrel.log" ] || { fail "in $name Ostrel wrote no Ostrel.log"; continue; }
    grep -qF "INFO: ['" "$folder/Ostrel.log" && grep -qF "', '4194305', '$(winpath "$folder" | sed 's/\\/\\\\/g')\\\\temp-TW', " \
      "$folder/Ostrel.log" || fail "Ostrel.log in $name lacks the argument list"
    grep -q '^ERROR: Error while running the program: ' "$folder/Ostrel.log" ||
      fail "Ostrel.log in $name lacks the error record"
    python3 - "$folder/Ostrel.log" <<'EOF' || fail "Ostrel.log in $name is not in CR LF lines"
import sys
data = open(sys.argv[1], "rb").read()
assert data.endswith(b"\r\n") and b"\r\r" not in data and data.count(b"\n") == data.count(b"\r\n")
EOF
  done
}

# Installed in a folder named with "é": the whole road of an accepted update, as the update
# cases run it (check, Yes, download, hand-over to the real Ostrel, its log, its script, robocopy's
# move into the installation folder and Velmora started again by the script). The interpreter
# reads the script in the OEM code page; a script in another would name a folder such as "cafΘ",
# so no folder of a misread name may appear anywhere.
case_folders_update_installs() {
  move_case_to "$case_dir.d/café/install"
  case_update_installs
  local misread
  misread=$(find "$tmp/cases" -name 'caf*' ! -name 'café' 2>/dev/null)
  [ -z "$misread" ] || fail "a folder of a misread name appeared: $misread"
}

# Installed in a folder named "日本", which the OEM code page (437) cannot hold: Ostrel refuses to
# write a script the interpreter would misread, after it has ended Velmora; the user is told in a
# box, and the untouched Velmora is started again.
case_folders_update_outside_oem() {
  move_case_to "$case_dir.d/日本/install"
  update_setup "offer /files/velmora.zip" || { update_teardown; return; }
  real_installer_setup
  start_velmora
  if wait_ready && answer_yes_and_wait_until_ended; then
    local text
    text=$(wininput closebox "Update failed") || fail "no \"Update failed\" box came"
    [ "${text%$'\r'}" = "The update could not be installed. Read the 'Ostrel.log' file for more information" ] ||
      fail "the box says \"$text\""
    velmora_ready_again
    grep -q "^ERROR: Error while running the program: refused to write the batch script: it names a folder or program that the command interpreter cannot read: " \
      "$case_dir/Ostrel.log" 2>/dev/null || fail "Ostrel.log lacks the refusal"
    [ ! -e "$case_dir/_updater.bat" ] || fail "a script was written"
    [ ! -e "$robocopy_log" ] || fail "robocopy was run"
    [ ! -e "$case_dir/readme.txt" ] && [ ! -e "$case_dir/sounds" ] || fail "the installation folder was changed"
    cmp -s "$case_dir/velmora.exe" "$dist/velmora.exe" || fail "velmora.exe was changed"
  fi
  update_teardown
}

# The CA file named by its full path inside a folder named with "é": libcurl hands it to
# OpenSSL, which opens it by its UTF-8 name; the check succeeds, so the question comes.
case_folders_ca_file() {
  move_case_to "$case_dir.d/café/install"
  update_setup "offer /files/velmora.zip" || { update_teardown; return; }
  python3 - "$case_dir/velmora.config.json" "$(winpath "$case_dir")\\ca.pem" <<'EOF' ||
import json, sys
config = json.load(open(sys.argv[1]))
config["ca_file"] = sys.argv[2]
json.dump(config, open(sys.argv[1], "w"), indent=2)
EOF
  { fail "the configuration could not be changed"; update_teardown; return; }
  start_velmora
  if wait_ready; then
    wininput closebox "Update available" 7 >/dev/null || fail "no \"Update available\" box came: the check failed"
    ! has_line "$speech_log" "Checking for updates failed. Couldn't establish connection to the server" ||
      fail "the check could not use the CA file"
  fi
  update_teardown
}

cases+=(folders_ostrel_alone folders_update_installs folders_update_outside_oem folders_ca_file)
