# The update check and download against a hostile or broken server, on the Windows programs
# (sourced by run.sh). The server, the configuration and the stand-in installer are set up as in
# cases_update.sh, whose helpers these cases use.

# hostile_reply PATH JSON: the reply the server gives for PATH from now on (see https_server.py).
hostile_reply() {
  python3 - "$update_server_dir/replies.json" "$1" "$2" <<'EOF'
import json, os, sys
replies_file, path, reply = sys.argv[1:4]
replies = json.load(open(replies_file))
replies[path] = json.loads(reply)
json.dump(replies, open(replies_file + ".new", "w"))
os.replace(replies_file + ".new", replies_file)
EOF
}

# Archives of earlier cases in the prefix's update folder.
update_folder_archives() { find "$WINEPREFIX/drive_c/users" -path '*/temp-TW/velmora_app' 2>/dev/null; }

# Answers the question with Yes and checks that the download failed with STATE: told, no file
# left, the installer never started, Velmora still running.
check_failed_download() {
  local state=$1
  wininput closebox "Update available" 6 >/dev/null || { fail "no \"Update available\" box was answered"; return; }
  wait_for "$limit" has_line "$speech_log" "Update download failed" || { fail "the failure was not spoken"; return; }
  grep -q "^ERROR: Update download failed: $state\. " "$case_dir/Velmora.log" ||
    fail "Velmora.log lacks the failure in $state"
  ! has_line "$speech_log" "Update downloaded successfully. Processing update..." ||
    fail "the download was taken as complete"
  [ -z "$(update_folder_archives)" ] || fail "the failed download left $(update_folder_archives)"
  # The waiting thread has given up; nothing may start the installer after it.
  sleep 1
  [ ! -e "$argv_log" ] || fail "the installer was started: $(cat "$argv_log")"
  running "$velmora_pid" || fail "Velmora ended"
}

# A whole archive whose connection ends without TLS's closing message: a network that cuts the
# download looks the same, so it is a failed download.
case_hostile_update_cut_download() {
  update_setup "offer /files/cut.zip" || { update_teardown; return; }
  hostile_reply /files/cut.zip '{"file": "velmora.zip", "framing": "cut"}'
  rm -f $(update_folder_archives)
  start_velmora
  wait_ready && check_failed_download DOWNLOADING
  check_log_has_no_credentials
  update_teardown
}

# A captive portal's page with status 200 is no ZIP archive: it never reaches the installer.
case_hostile_update_not_a_zip() {
  update_setup "offer /files/portal" || { update_teardown; return; }
  hostile_reply /files/portal '{"body": "<html><body>Sign in to the hotel network</body></html>", "headers": {"Content-Type": "text/html"}}'
  rm -f $(update_folder_archives)
  start_velmora
  wait_ready && check_failed_download CLEANING_UP
  check_log_has_no_credentials
  update_teardown
}

# A reply nested 20,000 levels deep once ended the check's thread on Wine's 2 MB stack without a
# word; it is a reply that cannot be read.
case_hostile_update_deep_reply() {
  update_setup "status 200 {}" || { update_teardown; return; }
  local reply
  reply=$(python3 -c '
import json, sys
depth = 20000
body = "{\"status\": \"OK\", \"extra\": " + "[" * depth + "]" * depth + \
       ", \"info\": {\"main_app_last_version\": \"1.0.4\", \"main_app_url\": \"" + sys.argv[1] + "\"}}"
print(json.dumps({"status": 200, "body": body}))' "https://127.0.0.1:$(update_port main)/files/velmora.zip")
  hostile_reply /api/update/ "$reply"
  start_velmora
  expect_internal_error
  check_log_has_no_credentials
  update_teardown
}

cases+=(hostile_update_cut_download hostile_update_not_a_zip hostile_update_deep_reply)
