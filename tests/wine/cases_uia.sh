# The UVI Workstation window under Wine, which has no UI Automation: the module's attach fails,
# it says so once and falls silent, and Velmora runs on until the quit key ends it normally.

case_uvi_attach_failure() {
  local title="UVIWorkstation (x64 bridged)" message="Can't load the UVIWorkstation module" clicks=$case_dir.clicks
  start_velmora
  wait_ready || return
  (cd "$case_dir" && exec wine "$helpers/testwin.exe" "$title" 100 50 1000 700 "Z:$clicks" </dev/null \
    >>"$case_dir.stdout" 2>&1) &
  started_pids+=($!)
  wait_for "$limit" has_line "$clicks" ready || { fail "testwin did not show its window"; return; }
  wininput foreground "$title" || { fail "the UVI Workstation window could not be brought to the front"; return; }

  wait_for "$limit" has_line "$speech_log" "$message" || { fail "\"$message\" was not spoken"; return; }
  running "$velmora_pid" || { fail "Velmora ended after the failed attach"; return; }
  grep -q "^ERROR: $message: " "$case_dir/Velmora.log" 2>/dev/null ||
    fail "Velmora.log lacks the record \"ERROR: $message: ...\""

  press_until "$limit" "! running $velmora_pid" 162 164 81 || { fail "Ctrl+Alt+Q did not end Velmora"; return; }
  wait_exit "$velmora_pid" 5
  local status=$?
  [ "$status" -eq 0 ] || fail "Velmora ended with status $status, not 0"
  has_line "$speech_log" "Velmora is terminated" || fail "\"Velmora is terminated\" was not spoken"
  [ "$(count_lines "$speech_log" "$message")" -eq 1 ] || fail "\"$message\" was spoken more than once"
  ! grep -qxE 'Refreshing (the elements list\.\.\.|done)' "$speech_log" ||
    fail "the module refreshed its elements after the failed attach"
  ! grep -q "Main loop error" "$case_dir/Velmora.log" 2>/dev/null || fail "the main loop reported an error"
}

cases+=(uvi_attach_failure)
