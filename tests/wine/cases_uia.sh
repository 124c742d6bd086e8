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

# The UVI Workstation window with a stand-in UI Automation client registered in the prefix (the
# client's own class, served by tests/wine/uia_standin.c over uiawin.exe's standard controls):
# the module attaches, speaks the refresh texts and the patch name, walks with Tab and Shift+Tab,
# clicks, selects, opens a combo box and steps the slider; a title change drops it, its objects
# are all released and keys no longer reach the controls. Any call of a member the stand-in does
# not serve fails the case.
uia_class='HKLM\Software\Classes\CLSID\{FF48DBA4-60EF-4201-AA87-54103EEF594E}'
case_uvi_walk() {
  local server=$uia_class'\InprocServer32' original
  original=$(wine reg query "$server" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p')
  cp "$helpers/uia_standin.dll" "$case_dir/"
  if wine reg add "$server" /ve /d "Z:$case_dir/uia_standin.dll" /f >/dev/null 2>&1 &&
     wine reg add "$server" /v ThreadingModel /d Both /f >/dev/null 2>&1; then
    export VELMORA_UIA_LOG="Z:$case_dir.uia.log"
    uvi_walk_steps
    unset VELMORA_UIA_LOG
    local records
    records=$(grep -E '^(unserved|refused): ' "$case_dir.uia.log" 2>/dev/null | sort | uniq -c | tr -s ' \n' ' ')
    [ -z "$records" ] || fail "the stand-in recorded calls it does not serve:$records"
  else
    fail "the stand-in UI Automation client could not be registered"
  fi
  # The prefix as it was: the attach-failure case needs a system without the client.
  if [ -n "$original" ]; then
    wine reg add "$server" /ve /d "$original" /f >/dev/null 2>&1
  else
    wine reg delete "$uia_class" /f >/dev/null 2>&1
  fi
}

uvi_log=
uvi_count() { local n; n=$(grep -c "^$1" "$uvi_log" 2>/dev/null); echo "${n:-0}"; }
uvi_lines() { grep "^$1" "$uvi_log" 2>/dev/null | tr -d '\r' | tr '\n' '|'; }

# uvi_press PREFIX EXPECTED WHAT VK...: holds the keys down, pressed in order, until the window
# logs its next line starting with PREFIX, which must read EXPECTED, then lets them go. Held, not
# tapped: under Wine a tap's "pressed since the last query" bit is at times taken by another
# query before the module's, and the module sees nothing of the tap.
uvi_press() {
  local prefix=$1 expected=$2 what=$3 before got status=0 i released=()
  shift 3
  for ((i = $#; i >= 1; i--)); do released+=("${!i}"); done
  before=$(uvi_count "$prefix")
  wininput down "$@" || { fail "$what: wininput could not press the keys"; return 1; }
  wait_for "$limit" eval '[ "$(uvi_count "$prefix")" -gt "$before" ]' ||
    { fail "$what: the window did not log \"$expected\""; status=1; }
  wininput up "${released[@]}"
  [ "$status" -eq 0 ] || return 1
  got=$(grep "^$prefix" "$uvi_log" | tail -n1 | tr -d '\r')
  [ "$got" = "$expected" ] || { fail "$what: the window logged \"$got\", not \"$expected\""; return 1; }
}

uvi_refreshed() {
  wait_for "$limit" eval '[ "$(count_lines "$speech_log" "Refreshing done")" -ge '"$1"' ]' ||
    { fail "$2: the elements were not refreshed"; return 1; }
}

uvi_walk_steps() {
  local title="UVIWorkstation (x64 bridged)" live=$case_dir.uia.log.live
  uvi_log=$case_dir.clicks
  start_velmora
  wait_ready || return
  (cd "$case_dir" && exec wine "$helpers/uiawin.exe" "$title" "Z:$uvi_log" </dev/null >>"$case_dir.stdout" 2>&1) &
  started_pids+=($!)
  wait_for "$limit" has_line "$uvi_log" ready || { fail "uiawin did not show its window"; return; }
  wininput foreground "$title" || { fail "the UVI Workstation window could not be brought to the front"; return; }
  # Wine keeps a pointer position of its own, (0, 0) until the pointer is moved through it, and
  # gives it out for a moment after a change of focus or capture: the module would refuse its
  # key-up in that screen corner.
  wininput pointer 640 512 || { fail "the pointer could not be moved"; return; }

  # The eighth element is the edit box; its text comes through the Text pattern (its name, from
  # its label, is "Patch").
  wait_for "$limit" has_line "$speech_log" "Grand Piano" || { fail "the patch name was not spoken"; return; }
  local opening
  opening=$(grep -xE 'Refreshing the elements list\.\.\.|Refreshing done|Grand Piano' "$speech_log" | tr '\n' '|')
  [ "$opening" = "Refreshing the elements list...|Refreshing done|Grand Piano|" ] ||
    fail "the module opened with [$opening], not the refresh texts and then the patch name"

  # Return on the first element, the Load button, which loads another patch: the eighth element
  # is now a static text, read by its name.
  uvi_press "click " "click Load" "Return on the Load button" 13 || return
  wait_for "$limit" has_line "$speech_log" "Warm Pad" || { fail "the new patch name was not spoken"; return; }
  uvi_refreshed 2 "Return on the Load button" || return

  uvi_press "focus " "focus Poly" "Tab" 9 || return
  uvi_press "focus " "focus Mono" "a second Tab" 9 || return
  uvi_press "focus " "focus Poly" "Shift+Tab" 160 9 || return
  uvi_press "focus " "focus Mono" "Tab after Shift+Tab" 9 || return
  # A radio button has no Invoke pattern: it is selected.
  uvi_press "select " "select Mono" "Return on the Mono radio button" 13 || return
  uvi_refreshed 3 "Return on the Mono radio button" || return
  # The slider, at 40: its small change is 3, its large change 20.
  uvi_press "focus " "focus Volume" "Tab to the slider" 9 || return
  uvi_press "slider " "slider 43" "Up on the slider" 38 || return
  uvi_press "slider " "slider 63" "Ctrl+Up on the slider" 162 38 || return
  uvi_press "slider " "slider 43" "Ctrl+Down on the slider" 162 40 || return
  uvi_press "focus " "focus Articulation" "Tab to the combo box" 9 || return
  uvi_press "dropdown " "dropdown Articulation" "Return on the combo box" 13 || return
  uvi_refreshed 4 "Return on the combo box" || return

  # Another title: the main loop drops the module (the Kontakt module's menu answering shows that
  # it has seen the change), which lets go of every element it held.
  local focus_before
  focus_before=$(uvi_count "focus ")
  wininput title "$title" "Kontakt (x64 bridged)" || { fail "the window's title could not be changed"; return; }
  menu_on "$speech_log" "" || return  # (cases_review.sh)
  wait_for "$limit" has_line "$live" "live: automation=1 condition=1 element=0 array=0 pattern=0 range=0" ||
    fail "UI Automation objects stayed alive after the module was dropped: $(cat "$live" 2>/dev/null)"
  # Tab, held down for a while, moves the focus no more (it would go on to "Save"); the menu's
  # answer to the right arrow comes after it.
  wininput down 9 && wininput up 9 && wininput keys 39 || { fail "wininput could not send the keys"; return; }
  wait_for "$limit" has_line "$speech_log" "Load patch button <CTRL>+l. Loads a new patch" ||
    { fail "the right arrow did not speak the Kontakt menu's first item"; return; }
  [ "$(uvi_count "focus ")" -eq "$focus_before" ] || fail "Tab moved the focus after the title change"

  press_until "$limit" "! running $velmora_pid" 162 164 81 || { fail "Ctrl+Alt+Q did not end Velmora"; return; }
  wait_exit "$velmora_pid" 5
  local status=$?
  [ "$status" -eq 0 ] || fail "Velmora ended with status $status, not 0"

  # Each key press acted once.
  [ "$(uvi_lines "click ")" = "click Load|" ] || fail "the buttons were clicked [$(uvi_lines "click ")], not once"
  [ "$(uvi_lines "select ")" = "select Mono|" ] || fail "the radio buttons were selected [$(uvi_lines "select ")]"
  [ "$(uvi_lines "dropdown ")" = "dropdown Articulation|" ] || fail "the combo box opened [$(uvi_lines "dropdown ")]"
  [ "$(uvi_lines "slider ")" = "slider 43|slider 63|slider 43|" ] ||
    fail "the slider was set to [$(uvi_lines "slider ")], not 43, 63 and 43"
  local text
  for text in "Refreshing the elements list..." "Refreshing done"; do
    [ "$(count_lines "$speech_log" "$text")" -eq 4 ] ||
      fail "\"$text\" was spoken $(count_lines "$speech_log" "$text") times, not 4 (the opening and three activations)"
  done
  for text in "Grand Piano" "Warm Pad"; do
    [ "$(count_lines "$speech_log" "$text")" -eq 1 ] || fail "the patch name \"$text\" was not spoken exactly once"
  done
  ! grep -qE "^Can't (select the element|load the)" "$speech_log" || fail "the module spoke a failure"
  ! grep -q "Main loop error" "$case_dir/Velmora.log" 2>/dev/null || fail "the main loop reported an error"
}

cases+=(uvi_walk)
