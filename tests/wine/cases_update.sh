# The update check and hand-over on the Windows programs (sourced by run.sh). Each case starts a
# loopback HTTPS server on the Linux side (tests/support/https_server.py, with a test CA made at
# its start), points the case's configuration at it, puts the test CA into the distribution's CA
# file, and puts a stand-in in place of ostrel.exe that records how it was started.

update_server_pid=
update_server_dir=
argv_log=

update_port() {
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$update_server_dir/ports.json" "$1"
}

# update_setup REPLY [SERVICE_PORT [CA]]: REPLY is "offer PATH" (version 1.0.4 at that path of the
# server) or "status CODE BODY"; SERVICE_PORT names the server port the configuration uses
# (default main); CA names the CA file of the server's folder put into the distribution.
update_setup() {
  local reply=$1 service=${2:-main} ca=${3:-ca.pem}
  update_server_dir=$case_dir.server
  mkdir -p "$update_server_dir"
  python3 "$root/tests/support/https_server.py" "$update_server_dir" >"$update_server_dir.log" 2>&1 &
  update_server_pid=$!
  started_pids+=("$update_server_pid")
  if ! wait_for "$limit" test -f "$update_server_dir/ports.json"; then
    fail "the test HTTPS server did not start"
    return 1
  fi
  python3 - "$update_server_dir" "$case_dir/velmora.config.json" "$service" "$reply" "$case_dir" <<'EOF' ||
import json, os, sys, zipfile
server, config_file, service, reply, installed = sys.argv[1:6]
ports = json.load(open(os.path.join(server, "ports.json")))
main = "https://127.0.0.1:%d" % ports["main"]
config = json.load(open(config_file))
config["service_url"] = "https://127.0.0.1:%d" % ports[service]
json.dump(config, open(config_file, "w"), indent=2)
# The archive: a real ZIP file, larger than one piece of the download. It holds a program and
# assets that run, since a case may install it and start it again, and two new files.
with zipfile.ZipFile(os.path.join(server, "velmora.zip"), "w", zipfile.ZIP_DEFLATED) as archive:
    archive.write(os.path.join(installed, "velmora.exe"), "velmora.exe")
    archive.write(os.path.join(installed, "data.dat"), "data.dat")
    archive.writestr("readme.txt", "Velmora 1.0.4\r\n")
    archive.writestr("sounds/new.wav", b"RIFF" + os.urandom(1000))
kind, _, rest = reply.partition(" ")
if kind == "offer":
    body = {"status": "OK", "info": {"main_app_last_version": "1.0.4", "main_app_url": main + rest}}
    replies = {"/api/update/": {"status": 200, "body": json.dumps(body)}}
else:
    code, _, text = rest.partition(" ")
    replies = {"/api/update/": {"status": int(code), "body": text}}
replies["/files/velmora.zip"] = {"file": "velmora.zip"}
json.dump(replies, open(os.path.join(server, "replies.json"), "w"))
EOF
  { fail "the case could not be set up"; return 1; }
  cp "$update_server_dir/$ca" "$case_dir/ca.pem"
  cp "$helpers/ostrel_standin.exe" "$case_dir/ostrel.exe"
  argv_log=$case_dir.argv
  export VELMORA_ARGV_LOG="Z:$argv_log"
}

update_teardown() {
  if [ -n "$update_server_pid" ]; then
    kill "$update_server_pid" 2>/dev/null
    wait "$update_server_pid" 2>/dev/null
  fi
  update_server_pid=
  unset VELMORA_ARGV_LOG VELMORA_ROBOCOPY_LOG
}

# real_installer_setup: the real ostrel.exe in place of the stand-in, and beside it the stand-in
# robocopy (Wine's own is a stub; the interpreter looks in the working folder before PATH), which
# records its arguments in $robocopy_log.
robocopy_log=
real_installer_setup() {
  cp "$dist/ostrel.exe" "$case_dir/ostrel.exe"
  cp "$helpers/robocopy_standin.exe" "$case_dir/robocopy.exe"
  robocopy_log=$case_dir.robocopy
  export VELMORA_ROBOCOPY_LOG="Z:$robocopy_log"
}

# The value of a line "KEY value" of the stand-in robocopy's record.
robocopy_value() { sed -n "s/^$1 //p" "$robocopy_log" | tr -d '\r' | head -n1; }

# answer_yes_and_wait_until_ended: Yes to the update question; Ostrel, started by the hand-over,
# must end Velmora.
answer_yes_and_wait_until_ended() {
  wininput closebox "Update available" 6 >/dev/null || { fail "no \"Update available\" box was answered"; return 1; }
  wait_exit "$velmora_pid" "$limit"
  [ $? -ne 124 ] || { fail "Velmora was not ended by the installer"; return 1; }
}

# velmora_ready_again: the Velmora started again says it is ready.
velmora_ready_again() {
  wait_for "$limit" eval '[ "$(count_lines "$speech_log" "Velmora is ready!")" -ge 2 ]' ||
    { fail "Velmora was not started again"; return 1; }
}

# The value of a line "KEY value" of the stand-in installer's record.
argv_value() { sed -n "s/^$1 //p" "$argv_log" | tr -d '\r' | head -n1; }

# No configured credential anywhere in the log.
check_log_has_no_credentials() {
  local key value
  for key in api_key product_key; do
    value=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' \
      "$case_dir/velmora.config.json" "$key")
    ! grep -qF -- "$value" "$case_dir/Velmora.log" 2>/dev/null || fail "Velmora.log holds the $key"
  done
}

# Answers the update question with Yes and checks the hand-over: the archive in the update folder
# and the stand-in installer started with Velmora's pid, the update folder, INSTALL_DIR and "y".
yes_and_check_handover() {
  local install_dir=$1 text
  text=$(wininput closebox "Update available" 6) || { fail "no \"Update available\" box was answered"; return 1; }
  [ "${text%$'\r'}" = "Are you sure you want to update the Velmora? The app will restart automatically once the update is downloaded" ] ||
    fail "the question says \"$text\""
  wait_for "$limit" grep -qs '^end' "$argv_log" || { fail "the installer was not started"; return 1; }
  [ "$(argv_value argc)" = 5 ] || fail "the installer got $(($(argv_value argc) - 1)) arguments: $(cat "$argv_log")"
  [ "$(argv_value exe)" = velmora.exe ] || fail "the first argument is not Velmora's process id: $(cat "$argv_log")"
  local temp_dir archive
  temp_dir=$(argv_value arg2)
  [[ $temp_dir == *"\\Temp/temp-TW" ]] || fail "the update folder is \"$temp_dir\""
  archive=$(wine winepath -u "$temp_dir" 2>/dev/null | tr -d '\r')/velmora_app
  cmp -s "$archive" "$update_server_dir/velmora.zip" || fail "the archive at $archive is not the one served"
  [ "$(argv_value arg3)" = "$install_dir" ] || fail "the installation folder is \"$(argv_value arg3)\", not \"$install_dir\""
  [ "$(argv_value cwd)" = "$install_dir" ] || fail "the installer works in \"$(argv_value cwd)\""
  [ "$(argv_value arg4)" = y ] || fail "the auto-start answer is \"$(argv_value arg4)\""
  has_line "$speech_log" "downloading..." || fail "\"downloading...\" was not spoken"
  wait_for "$limit" has_line "$speech_log" "Update downloaded successfully. Processing update..." ||
    fail "the update message was not spoken"
  grep -q '^INFO: Exiting\. ' "$case_dir/Velmora.log" || fail "Velmora.log lacks \"INFO: Exiting. \""
  running "$velmora_pid" || fail "Velmora ended by itself after the hand-over"
}

# Yes: the archive is downloaded into the update folder and the installer started with its four
# arguments.
case_update_yes() {
  update_setup "offer /files/velmora.zip" || { update_teardown; return; }
  start_velmora
  wait_ready && yes_and_check_handover "Z:${case_dir//\//\\}"
  check_log_has_no_credentials
  update_teardown
}

# Installed at a drive's root: the installer receives the folder "R:\" as it is.
case_update_drive_root() {
  update_setup "offer /files/velmora.zip" || { update_teardown; return; }
  local drive=$WINEPREFIX/dosdevices/r:
  ln -sfn "$case_dir" "$drive"
  start_velmora
  # Written as "R:\\" so that the splitting of the command line gives R:\ back (a lone backslash
  # would escape the closing quote and swallow the last argument).
  wait_ready && yes_and_check_handover 'R:\'
  check_log_has_no_credentials
  rm -f "$drive"
  update_teardown
}

# No: nothing is downloaded and nothing started; Velmora goes on until it is quit.
case_update_no() {
  update_setup "offer /files/velmora.zip" || { update_teardown; return; }
  start_velmora
  if wait_ready; then
    wininput closebox "Update available" 7 >/dev/null || fail "no \"Update available\" box was answered"
    press_until "$limit" "! running $velmora_pid" 162 164 81 || fail "Ctrl+Alt+Q did not end Velmora"
    wait_exit "$velmora_pid" 5
    local requests
    requests=$(grep -c '' "$update_server_dir/requests.jsonl")
    [ "$requests" = 1 ] || fail "the server got $requests requests, not the check alone"
    [ ! -e "$argv_log" ] || fail "the installer was started"
    ! has_line "$speech_log" "downloading..." || fail "\"downloading...\" was spoken"
  fi
  check_log_has_no_credentials
  update_teardown
}

# The archive's address answers 404: the failure is told, and Velmora goes on.
case_update_download_fails() {
  update_setup "offer /status/404" || { update_teardown; return; }
  start_velmora
  if wait_ready; then
    wininput closebox "Update available" 6 >/dev/null || fail "no \"Update available\" box was answered"
    wait_for "$limit" has_line "$speech_log" "Update download failed" || fail "the failure was not spoken"
    grep -q '^ERROR: Update download failed: HTTP_404_ERROR\. ' "$case_dir/Velmora.log" ||
      fail "Velmora.log lacks the failure with its state"
    [ ! -e "$argv_log" ] || fail "the installer was started"
    running "$velmora_pid" || fail "Velmora ended"
  fi
  check_log_has_no_credentials
  update_teardown
}

# A server that cannot be reached, and one whose certificate the delivered CA file does not
# vouch for: logged and spoken, no box.
check_connection_failure() {
  start_velmora
  wait_ready || return
  wait_for "$limit" has_line "$speech_log" "Checking for updates failed. Couldn't establish connection to the server" ||
    { fail "the connection failure was not spoken"; return; }
  grep -q "^ERROR: Error while trying to check for updates: \. " "$case_dir/Velmora.log" ||
    fail "Velmora.log lacks the check's failure"
  ! WININPUT_TIMEOUT_MS=500 wininput closebox Error >/dev/null || fail "a box was shown"
  running "$velmora_pid" || fail "Velmora ended"
}

case_update_unreachable() {
  update_setup "offer /files/velmora.zip" refused || { update_teardown; return; }
  check_connection_failure
  check_log_has_no_credentials
  update_teardown
}

case_update_untrusted_ca() {
  update_setup "offer /files/velmora.zip" main untrusted-ca.pem || { update_teardown; return; }
  check_connection_failure
  [ ! -s "$update_server_dir/requests.jsonl" ] || fail "the request reached the server"
  check_log_has_no_credentials
  update_teardown
}

# expect_internal_error: a reply that cannot be read gives the internal-error box and its record,
# and Velmora runs on.
expect_internal_error() {
  wait_ready || return
  local text
  text=$(wininput closebox Error) || fail "no \"Error\" box was shown"
  [ "${text%$'\r'}" = "The application has encountered an internal error while checking for updates. Read the 'Velmora.log' file for more information" ] ||
    fail "the box says \"$text\""
  grep -q '^ERROR: Checking for update encountered an unexpected error\. ' "$case_dir/Velmora.log" ||
    fail "Velmora.log lacks the record"
  running "$velmora_pid" || fail "Velmora ended"
}

# A reply that is no JSON: the internal-error box and its log record.
case_update_bad_reply() {
  update_setup "status 500 <html><body>Internal Server Error</body></html>" || { update_teardown; return; }
  start_velmora
  expect_internal_error
  check_log_has_no_credentials
  update_teardown
}

# The whole road with the real installer: Yes, the download, the hand-over; Ostrel ends Velmora,
# extracts the archive into "tmp" and deletes it, and its script moves the new files into the
# installation folder through robocopy and starts Velmora again.
case_update_installs() {
  update_setup "offer /files/velmora.zip" || { update_teardown; return; }
  real_installer_setup
  start_velmora
  if wait_ready && answer_yes_and_wait_until_ended && velmora_ready_again; then
    local archive
    archive=$(sed -n 's/^INFO: Processing \(.*\)\. [0-9-]* [0-9:,]*\r\{0,1\}$/\1/p' "$case_dir/Ostrel.log" 2>/dev/null)
    [[ $archive == *"\\Temp/temp-TW\\velmora_app" ]] || fail "Ostrel.log names \"$archive\" as the archive"
    [ -n "$archive" ] && [ ! -e "$(wine winepath -u "$archive" 2>/dev/null | tr -d '\r')" ] ||
      fail "the archive was not deleted"
    ! grep -q '^ERROR' "$case_dir/Ostrel.log" 2>/dev/null || fail "Ostrel.log has an error record"
    # The script's move: robocopy was given both folders by their true names, and the archive's
    # files, the new ones among them, lie in the installation folder.
    local folder
    folder=$(winpath "$case_dir")
    if wait_for "$limit" grep -qs '^end ' "$robocopy_log"; then
      [ "$(robocopy_value arg1)" = "$folder\\tmp" ] && [ "$(robocopy_value arg2)" = "$folder" ] &&
        [ "$(robocopy_value arg3)" = /MOVE ] && [ "$(robocopy_value arg4)" = /E ] ||
        fail "robocopy was given: $(grep '^arg' "$robocopy_log" | tr -d '\r' | tr '\n' ' ')"
      [ "$(robocopy_value end)" = 1 ] || fail "robocopy ended with status $(robocopy_value end)"
    else
      fail "the script did not run robocopy"
    fi
    python3 - "$update_server_dir/velmora.zip" "$case_dir" <<'EOF' ||
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    for name in archive.namelist():
        # The Velmora started again has already counted its start in data.dat.
        if name != "data.dat":
            assert open(os.path.join(sys.argv[2], name), "rb").read() == archive.read(name), name
EOF
      fail "the installation folder does not hold the archive's files"
    [ -z "$(ls -A "$case_dir/tmp" 2>/dev/null)" ] || fail "tmp still holds $(ls -A "$case_dir/tmp" | tr '\n' ' ')"
    # The script has run: the new start deletes it.
    [ ! -e "$case_dir/_updater.bat" ] || fail "the new start left _updater.bat"
  fi
  check_log_has_no_credentials
  update_teardown
}

cases+=(update_installs update_yes update_drive_root update_no update_download_fails update_unreachable update_untrusted_ca
        update_bad_reply)
