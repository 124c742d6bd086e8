# Wine cases of the review's mends (sourced by run.sh): the program files' resources, AltGr, the
# system voice, and img.png written whole.

# Both .exe files carry a version resource and the manifest with per-monitor DPI awareness.
case_resources() {
  local exe info
  for exe in velmora ostrel; do
    info=$(cd "$case_dir" && wine "$helpers/fileinfo.exe" "$exe.exe" </dev/null | tr -d '\r') ||
      { fail "$exe.exe: no version resource or no manifest"; continue; }
    local product=Velmora description=Velmora
    [ "$exe" = ostrel ] && product=Ostrel description="Ostrel, the update installer of Velmora"
    local line
    for line in "file-version: 1.0.1.0" "product-version: 1.0.1.0" "FileVersion: 1.0.1.0" \
                "ProductVersion: 1.0.1.0" "ProductName: $product" "FileDescription: $description" \
                "OriginalFilename: $exe.exe"; do
      grep -qxF -- "$line" <<<"$info" || fail "$exe.exe: the version resource lacks \"$line\""
    done
    local manifest
    manifest=$(sed -n 's/^manifest: //p' <<<"$info")
    grep -qE '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, *PerMonitor</dpiAwareness>' \
      <<<"$manifest" || fail "$exe.exe: the manifest does not declare per-monitor DPI awareness v2 with its fallback"
    grep -qE '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>' \
      <<<"$manifest" || fail "$exe.exe: the manifest lacks the older per-monitor declaration"
  done
}

# show_testwin TITLE: the stand-in plug-in window at (100, 50), 1000 by 700, in front.
show_testwin() {
  local title=$1
  (cd "$case_dir" && exec wine "$helpers/testwin.exe" "$title" 100 50 1000 700 "Z:$case_dir.clicks" </dev/null \
    >>"$case_dir.stdout" 2>&1) &
  started_pids+=($!)
  wait_for "$limit" has_line "$case_dir.clicks" ready || { fail "testwin did not show its window"; return 1; }
  wininput foreground "$title" || { fail "the window \"$title\" could not be brought to the front"; return 1; }
}

# menu_on LOG PREFIX: Ctrl+Alt+V until the latest answer in LOG is "PREFIX""Virtual menu on".
menu_on() {
  local log=$1 prefix=$2 deadline=$((SECONDS + limit)) answer=
  while [ "$SECONDS" -lt "$deadline" ]; do
    wininput keys 162 164 86 || break
    wait_for 3 grep -qE "^${prefix}Virtual menu (on|off)\$" "$log"
    answer=$(grep -E "^${prefix}Virtual menu (on|off)\$" "$log" | tail -n1)
    [ "$answer" = "${prefix}Virtual menu on" ] && return 0
  done
  fail "Ctrl+Alt+V did not turn the virtual menu on"
  return 1
}

# AltGr (a left Ctrl with the right Alt's time stamp, then the right Alt) is not Ctrl+Alt: AltGr+Q
# does not quit and AltGr+V does not toggle the menu; Ctrl and Alt as two keys still do.
case_altgr() {
  start_velmora
  wait_ready || return
  show_testwin "Kontakt (x64 bridged)" || return
  menu_on "$speech_log" "" || return
  local before
  before=$(grep -cE '^Virtual menu (on|off)$' "$speech_log")
  # The listener serves the keys in order, and the last one ends Velmora: every answer to the
  # keys before it is in the log by then.
  wininput altgr 81 && wininput altgr 86 && wininput keys 162 164 86 && wininput keys 162 164 81 ||
    { fail "wininput could not send the keys"; return; }
  wait_exit "$velmora_pid" "$limit"
  local status=$?
  [ "$status" -eq 0 ] || fail "Velmora ended with status $status after Ctrl+Alt+Q, not 0"
  local answers
  answers=$(grep -E '^Virtual menu (on|off)$' "$speech_log" | tail -n +$((before + 1)) | tr '\n' '|')
  [ "$answers" = "Virtual menu off|" ] ||
    fail "the menu answered [$answers] to AltGr+Q, AltGr+V and Ctrl+Alt+V; only Ctrl+Alt+V should have (\"Virtual menu off|\")"
}

# With no screen reader running, the system voice speaks: asynchronously, each text cutting off
# the one before, so the hot keys never wait for it; the farewell is heard out before the end.
voice_class='HKLM\Software\Classes\CLSID\{96749377-3391-11D2-9EE3-00C04F797396}\InprocServer32'
case_sapi_voice() {
  local original
  original=$(wine reg query "$voice_class" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p')
  [ -n "$original" ] || { fail "the system voice is not registered in the Wine prefix"; return; }
  cp "$helpers/sapi_standin.dll" "$case_dir/"
  wine reg add "$voice_class" /ve /d "Z:$case_dir/sapi_standin.dll" /f >/dev/null 2>&1 ||
    { fail "the stand-in voice could not be registered"; return; }
  export VELMORA_NVDA_STANDIN=off
  sapi_voice_steps
  unset VELMORA_NVDA_STANDIN
  wine reg add "$voice_class" /ve /d "$original" /f >/dev/null 2>&1
}

sapi_voice_steps() {
  local said='sapi async purge: '
  start_velmora
  wait_for "$limit" eval 'has_line "$speech_log" "${said}Velmora is ready!" || ! running $velmora_pid' ||
    { fail "the voice was not asked, asynchronously, to say \"Velmora is ready!\""; return; }
  show_testwin "Kontakt (x64 bridged)" || return
  menu_on "$speech_log" "$said" || return
  wininput keys 39
  wait_for "$limit" has_line "$speech_log" "${said}Load patch button <CTRL>+l. Loads a new patch" ||
    { fail "the right arrow did not reach the voice while it spoke"; return; }
  press_until "$limit" "! running $velmora_pid" 162 164 81 || { fail "Ctrl+Alt+Q did not end Velmora"; return; }
  wait_exit "$velmora_pid" 5
  local status=$?
  [ "$status" -eq 0 ] || fail "Velmora ended with status $status, not 0"
  # After the farewell is handed over: the bounded wait, then its end (texts it cut off aside).
  local farewell
  farewell=$(sed -n "/^${said}Velmora is terminated\$/,\$p" "$speech_log" | grep -v '^sapi-cut: ' | tr '\n' '|')
  [ "$farewell" = "${said}Velmora is terminated|sapi-wait: 5000|sapi-done: Velmora is terminated|" ] ||
    fail "the farewell was not waited for to its end: [$farewell]"
  ! grep -E '^sapi (sync|async:)' "$speech_log" >/dev/null || fail "a text was not asked for asynchronously with purging"
  ! grep -qvE '^(sapi|sapi-wait|sapi-done|sapi-cut)' "$speech_log" || fail "a screen reader that does not run was given text"
}

# Ctrl+A writes img.png whole, also over an earlier one; Ctrl+D finds it again and clicks it.
case_capture_twice() {
  start_velmora
  wait_ready || return
  show_testwin "Kontakt (x64 bridged)" || return
  local points='(260, 164) (450, 187)' n
  for n in 1 2; do
    press_until "$limit" '[ "$(count_lines "$speech_log" "$points")" -ge '$n' ]' 162 65 ||
      { fail "Ctrl+A did not speak the probe points (capture $n)"; return; }
  done
  [ "$(head -c 8 "$case_dir/img.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "img.png is no PNG image"
  ! ls "$case_dir"/*.tmp >/dev/null 2>&1 || fail "a temporary file was left beside img.png: $(ls "$case_dir"/*.tmp)"
  wininput keys 162 68
  wait_for "$limit" grep -qE '^Box\(left=-?[0-9]+, top=-?[0-9]+, width=201, height=24\)$' "$speech_log" ||
    { fail "Ctrl+D did not speak the box it found"; return; }
  local left top
  read -r left top < <(sed -nE 's/^Box\(left=(-?[0-9]+), top=(-?[0-9]+), .*/\1 \2/p' "$speech_log" | head -n1)
  wait_for "$limit" has_line "$case_dir.clicks" "click $((left + 100)) $((top + 12))" ||
    fail "Ctrl+D did not click the centre of the box it spoke ($((left + 100)), $((top + 12)))"
}

cases+=(resources altgr sapi_voice capture_twice)
