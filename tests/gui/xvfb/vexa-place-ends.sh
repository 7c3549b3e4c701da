#!/usr/bin/env bash
# The real VEXA binary on a virtual display under a window manager: the places of the windows
# come back to the pixel whichever way the program ended. The main window, the margin table, the
# margin calculator and the quick-trade ladder are moved, each time to other places, and the
# program ends in turn
#   - by the idle lock: no input for the idle time (1 minute, Setting.ini), the idle prompt and
#     then the lock closed by the window manager's close: the program ends with its windows hidden;
#   - by a refused relogin after the idle lock was opened by the password: the link dropped
#     and the relogin refused, the box's OK;
#   - by a relogin refused while the lock is up;
#   - by a forced logout: the gateway logs the user out, the box's OK;
#   - by SIGTERM, as the desktop session's end sends it;
#   - by Close and "Yes".
# After each end Setting.ini must hold each window's frame place (outer top-left) as it was left,
# and the next start must open each window there. Screenshots after each start go to <shots>.
#
#   vexa-place-ends.sh <bin folder> <peers script> <shots folder> openbox|xfwm4
before_login() {
  mkdir -p "$work/data/VEXA/DEMO01"
  printf '[Form]\nActiveTimeoutDuration=1\n' >"$work/data/VEXA/DEMO01/Setting.ini"
}
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"
[ -n "$wm" ] || fail "a window manager must be named"


declare -A title=(
  [main]='VEXA 3.2 \[User:DEMO01\]' [quick]='^Quick Trade' [table]='^Margin Table$'
  [calculator]='^Margin Calculator$'
)
# Setting.ini's key of each window.
declare -A key=([main]=Main [quick]=QuickTrade [table]=MarginTable [calculator]=MarginCalculator)
declare -A left
# Moves every window to the places of a round (a different one each round, so that a window left
# where it opened cannot pass), the main window last: it is under the others' way. Each stays
# whole on the screen: a window manager keeps a window mapped partly off it inside.
move_all() {  # round
  local name x y id
  for name in quick table calculator main; do
    case $name in
      quick) x=$((760 + 10 * $1)) y=$((150 + 7 * $1)) ;;
      table) x=$((40 + 9 * $1)) y=$((400 + 9 * $1)) ;;
      calculator) x=$((700 + 13 * $1)) y=$((300 + 5 * $1)) ;;
      main) x=$((140 + 15 * $1)) y=$((90 + 19 * $1)) ;;
    esac
    id=$(window "${title[$name]}")
    xdotool windowmove "$id" "$x" "$y"
    frame_place "$id"
    left[$name]="$FX,$FY"
  done
  echo "round $1: left at quick ${left[quick]}, table ${left[table]}, calculator ${left[calculator]}, main ${left[main]}"
}
# Waits for the program to end by itself.
await_end() {  # what ended it
  for _ in {1..300}; do
    kill -0 "$vexa" 2>/dev/null || break
    pause 0.1
  done
  kill -0 "$vexa" 2>/dev/null && fail "VEXA did not end after $1"
  wait "$vexa" || true
  vexa=""
}
# The program's message box (titled with the product), answered by its OK.
ok_box() {
  local box
  box=$(window '^VEXA 3\.2$')
  pause 0.5
  import -window root "$shots/$1.png"
  xdotool windowfocus --sync "$box" key Return
}
# Setting.ini's place of every window against where it was left.
check_saved() {  # how it ended
  local setting="$work/data/VEXA/DEMO01/Setting.ini" name saved wrong=""
  [ -f "$setting" ] || fail "$1 wrote no Setting.ini"
  for name in "${!key[@]}"; do
    saved=$(sed -n "s/^${key[$name]} *= *\([-0-9]*\) *, *\([-0-9]*\).*/\1,\2/Ip" "$setting" | head -1)
    echo "$1: Setting.ini $name at $saved (left at ${left[$name]})"
    [ "$saved" = "${left[$name]}" ] || wrong+=" $name at '$saved', not ${left[$name]};"
  done
  [ -z "$wrong" ] || fail "after $1, Setting.ini:$wrong"
}
# Started again: every window where it was left.
check_restored() {  # how it ended
  local name wrong=""
  for name in "${!key[@]}"; do
    frame_place "$(window "${title[$name]}")"
    echo "$1, started again: $name at $FX,$FY (left at ${left[$name]})"
    [ "$FX,$FY" = "${left[$name]}" ] || wrong+=" $name at $FX,$FY, not ${left[$name]};"
  done
  import -window root "$shots/after-$2.png"
  [ -z "$wrong" ] || fail "started again after $1:$wrong"
}

# The windows opened from the navigator, moved off the main window's top first.
show_in_quotes HSIZ6
for choice in "quick 3" "table 1" "calculator 4"; do
  read -r name button <<<"$choice"
  open_navigator
  navigator_button "$button"
  xdotool windowmove "$(window "${title[$name]}")" 700 500
done

# No input for the idle time: the prompt, closed (no "Continue"): the lock at once, its id in
# $lock.
await_lock() {
  lock_by_closing_prompt ""
  pause 1
  import -window root "$shots/locked-$1.png"
}

# The login password typed into the lock opens it.
unlock() {
  type_into_lock
  [[ $(xwininfo -id "$main") == *IsViewable* ]] || fail "the password did not open the lock"
  pause 2
  import -window root "$shots/unlocked-$1.png"
}
# The link dropped and every relogin refused: the link's box (the program traces its words) says
# first that the link is lost, then gives the refusal in place of that.
refuse_relogin() {
  bash "$peers" push "$work" login refuse all S
  bash "$peers" push "$work" drop
  for _ in {1..600}; do
    grep -a "VEXA: the link's box says: " "$work/vexa.err" | tail -1 |
      grep -q "refused to log you in again" && return 0
    kill -0 "$vexa" 2>/dev/null || fail "VEXA ended before the refusal: $(tail -3 "$work/vexa.err")"
    pause 0.1
  done
  fail "the refused relogin was never told"
}

round=0
for end in lock relogin locked-relogin logout sigterm yes; do
  round=$((round + 1))
  move_all "$round"
  pause 1
  import -window root "$shots/left-$end.png"
  case $end in
    lock)
      # Closed, the lock ends the program with its windows hidden.
      await_lock "$end"
      wm_close "$lock"
      await_end "the lock's close"
      how="the idle lock" ;;
    relogin)
      # The lock first, opened by the password: the windows hidden and shown again.
      await_lock "$end"
      unlock "$end"
      refuse_relogin
      ok_box relogin-refused
      await_end "the refused relogin's OK"
      how="the idle lock, then a refused relogin" ;;
    locked-relogin)
      # Refused while the lock is up: the box over the lock or, held by it, after the unlock.
      await_lock "$end"
      refuse_relogin
      for _ in {1..30}; do
        xdotool search --onlyvisible --name '^VEXA 3\.2$' >/dev/null 2>&1 && break
        pause 0.1
      done
      xdotool search --onlyvisible --name '^VEXA 3\.2$' >/dev/null 2>&1 || unlock "$end"
      ok_box locked-relogin-refused
      await_end "the refused relogin's OK"
      how="a relogin refused during the idle lock" ;;
    logout)
      bash "$peers" push "$work" "push 5"
      ok_box forced-logout
      await_end "the forced logout's OK"
      how="a forced logout" ;;
    sigterm)
      kill -TERM "$vexa"
      await_end SIGTERM
      how=SIGTERM ;;
    yes)
      close_vexa
      how='Close and "Yes"' ;;
  esac
  check_saved "$how"
  bash "$peers" push "$work" login answer
  start_vexa
  check_restored "$how" "$end"
done
close_vexa
echo "PASS: every window back in place to the pixel after the idle lock, a refused relogin after it and during it, a forced logout, SIGTERM and Close and Yes, under $wm on $display in ${SECONDS} s; screenshots in $shots"
