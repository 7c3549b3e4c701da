#!/usr/bin/env bash
# The real VEXA binary on a virtual display under a window manager, against the demo's peers: every
# window keeps its place, to the pixel.
# - "Change Order" and the stay-on-top "Stop Limit" amend window, each opened where the program
#   puts it, closed by its close box and opened again: each comes back where it was (the frame's
#   size not added).
# - A "5 Price Depth" window partly below the screen's bottom, the quick-trade ladder partly
#   beyond its right edge, an order ticket made wider and the margin table, brought to the front
#   in an order of their own; with the idle time at 1 minute (Setting.ini) the idle prompt opens,
#   closed by its close box it locks the program at once (the count-down's own lock is the
#   lock-boxes run's); the login password opens it: every window is back where it was, at its
#   size, stacked as it stood.
# - A BUY's confirmation left open when the lock comes is hidden with the program, not answered:
#   after the unlock its price is checked against the market now first (the deviation question);
#   Yes, and it asks again where it was, saying it was asked before the lock; its OK sends the
#   order.
# - A second lock with the amend window's "Cancel" question (withdraw the buy stop?) left open;
#   the market reaches the stop while locked and it fires: after the unlock every window is where
#   it was put, to the pixel, the question is not asked again, a box tells that the stop fired,
#   and no withdrawal reaches the gateway.
# Screenshots go to <shots>.
#
#   vexa-lock.sh <bin folder> <peers script> <shots folder> openbox|xfwm4
before_login() {
  mkdir -p "$work/data/VEXA/DEMO01"
  printf '[Form]\nActiveTimeoutDuration=1\n' >"$work/data/VEXA/DEMO01/Setting.ini"
}
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"
[ -n "$wm" ] || fail "a window manager must be named"

place() { geometry "$1"; echo "$X,$Y ${WIDTH}x$HEIGHT"; }
# The window closed by its close box and opened again by `reopen`; it must come back where it was.
closed_and_opened_again() {  # title, window, reopen command
  local before after again
  before=$(place "$2")
  wm_close "$2"
  for _ in {1..50}; do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || break
    pause 0.1
  done
  eval "$3"
  again=$(window "$1")
  pause 1
  after=$(place "$again")
  echo "\"$1\" at $before, opened again at $after"
  [ "$after" = "$before" ] || fail "\"$1\" opened again at $after, not where it was ($before)"
}

# An order resting at the gateway for A12345 (the simulator's burst of one buy at 10) in the
# Working list; its row double-clicked opens "Change Order".
bash "$peers" push "$work" "burst A12345 HSIZ6 1 10 DEMO01"
geometry "$main"
panel="$((WIDTH * 35 / 100))x$((HEIGHT * 45 / 100))+$((WIDTH * 65 / 100))+$((HEIGHT * 30 / 100))"
await_colour "$main" "$work/order.png" "$panel" "rgb(255,192,192)" 3 -gt 1000 ||
  fail "no resting order in the local panel"
on_main 730 284 2
change=$(window '^Change Order$')
pause 1
closed_and_opened_again '^Change Order$' "$change" "on_main 730 284 2"
wm_close "$(window '^Change Order$')"

# A buy stop on the "Stop Limit" page; its row double-clicked opens the stay-on-top amend window.
stop_amend_window
pause 1
closed_and_opened_again '^Stop Limit$' "$amend" "on_main 100 499 2"
amend=$(window '^Stop Limit$')

# The windows placed as a trader leaves them, partly off the screen too, the ticket made wider.
show_in_quotes HSIZ6
on_main 646 90  # the depth list's "+"
depth=$(window '^5 Price Depth')
xdotool windowmove "$depth" 460 840
on_main 983 81  # the order ticket's "+"
ticket=$(window '^New Order')
geometry "$ticket"
xdotool windowsize "$ticket" $((WIDTH + 60)) "$HEIGHT"
xdotool windowmove "$ticket" 1040 600
open_navigator
navigator_button 3  # Quick Trade
quick=$(window '^Quick Trade')
xdotool windowmove "$quick" 1100 120
open_navigator
navigator_button 1  # Margin Table
table=$(window '^Margin Table$')
xdotool windowmove "$table" 200 500
xdotool windowmove "$amend" 700 380
pause 1
# Brought to the front in this order, as a task bar does (a click on a title bar could land on
# another window over it).
declare -A name=([$main]=main [$depth]=depth [$ticket]=ticket [$quick]=ladder [$table]=table [$amend]=amend)
for w in "$table" "$quick" "$main" "$ticket" "$depth"; do
  xdotool windowactivate --sync "$w"
  pause 0.5
done
# A BUY's confirmation left open, unanswered, when the lock comes: the deviation question
# answered Yes, then the order's own confirmation ("Orders information", OK and Cancel) stays.
orders=$(sim_count 284)
ask_from_panel BUY 30000
confirm=$(window '^Orders information$')
pause 1
# Where it stands: it comes back there, taller by the line that says it was asked before the lock.
corner() { geometry "$1"; echo "$X,$Y"; }
confirm_place=$(corner "$confirm")
# Where each window stands, and their order in the window manager's stack (bottom first).
stacked() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*'); do
    [ -n "${name[$((id))]:-}" ] && printf '%s ' "${name[$((id))]}"
  done
  echo
}
declare -A before
for w in "${!name[@]}"; do before[$w]=$(place "$w"); echo "${name[$w]} at ${before[$w]}"; done
order=$(stacked)
echo "stacked: $order"
import -window root "$shots/before-lock.png"

# No input for the idle time: the prompt, closed, and the lock.
lock_by_closing_prompt ""
pause 1
import -window root "$shots/locked.png"
for w in "${!name[@]}"; do
  xwininfo -id "$w" | grep -q IsViewable && fail "the ${name[$w]} window is shown behind the lock"
done
xwininfo -id "$confirm" 2>/dev/null | grep -q IsViewable &&
  fail "the order's confirmation is shown behind the lock"
[ "$(sim_count 284)" -eq "$orders" ] || fail "the lock answered the order's confirmation: it was sent"
# The amend window, held by the lock as a window that asks, comes back as a new X window of the
# same name: the checks follow it there.
amend_again() {
  local again
  xwininfo -id "$amend" >/dev/null 2>&1 && return 0
  again=$(xdotool search --onlyvisible --name '^Stop Limit$' 2>/dev/null | head -1) || true
  [ -n "$again" ] || return 0
  echo "the amend window came back as window $again (was $amend)"
  name[$again]=amend before[$again]=${before[$amend]}
  unset "name[$amend]" "before[$amend]"
  amend=$again
}
# A window out of its place or its turn is told at the end: the run goes on to check the rest.
faults=""
# The login password and Enter open it.
type_into_lock
pause 2
amend_again
import -window root "$shots/unlocked.png"
wrong=""
for w in "${!name[@]}"; do
  now=$(place "$w")
  echo "${name[$w]} at $now after the unlock (${before[$w]} before)"
  [ "$now" = "${before[$w]}" ] || wrong+=" ${name[$w]} at $now, not ${before[$w]};"
done
[ -z "$wrong" ] || faults+=" after the unlock:$wrong"
now=$(stacked)
[ "$now" = "$order" ] || faults+=" stacked after the unlock as: $now, not as before: $order;"
# Asked before the lock, the price is checked against the market now before the confirmation
# comes back: 30000 still deviates, and the deviation question comes first.
deviation_before_confirmation "$confirm" "$orders" deviation-asked-again
# Then the confirmation asks again, unanswered, where it was; the trader's OK sends the order.
[ "$(corner "$confirm")" = "$confirm_place" ] ||
  fail "the confirmation came back at $(corner "$confirm"), not where it was ($confirm_place)"
[ "$(sim_count 284)" -eq "$orders" ] || fail "the order was sent before the trader answered"
import -window "$confirm" "$shots/confirmation-after-unlock.png"
geometry "$confirm"
click "$confirm" $((WIDTH - 137)) $((HEIGHT - 24))  # OK
await_sim 284 "$orders" "the BUY confirmed after the unlock"
echo "the confirmation open when the lock came: its price checked against the market now, then asked again; the BUY sent"

# ---- A second lock: a stop's withdrawal asked, the stop fires while locked ----------------------
# "Cancel" in the amend window asks whether to withdraw the buy stop at 30000; left open. The
# window is put where its Cancel is on the screen first.
xdotool windowmove "$amend" 560 380
pause 1
before[$amend]=$(place "$amend")
withdraws=$(sim_count 107)
geometry "$amend"
click "$amend" $((WIDTH - 50)) 79  # Cancel
question=$(window '^VEXA$')
pause 1
import -window root "$shots/stop-cancel-asked.png"
lock_by_closing_prompt "$question"
viewable "$question" && fail "the stop's question is shown behind the lock"
# The market reaches the stop while locked: it fires at the gateway, which lists it as fired, and
# the program asks for the stop orders again.
queries=$(sim_count 243)
bash "$peers" push "$work" price HSIZ6 30000
await_sim 243 "$queries" "the stop orders' query after the stop fired while locked"
pause 1
import -window root "$shots/locked-stop-fired.png"
type_into_lock
viewable "$main" || fail "the password did not open the lock the second time"
pause 2
amend_again
# Every window where it was put, again, to the pixel (the amend window of the fired stop too, when
# it is still shown).
wrong=""
for w in "${!name[@]}"; do
  viewable "$w" || { [ "$w" = "$amend" ] && continue; wrong+=" ${name[$w]} not shown;"; continue; }
  now=$(place "$w")
  echo "${name[$w]} at $now after the second unlock (${before[$w]} put there)"
  [ "$now" = "${before[$w]}" ] || wrong+=" ${name[$w]} at $now, not ${before[$w]};"
done
[ -z "$wrong" ] || faults+=" after the second unlock:$wrong"
# The question is not asked again: the trader is told that the stop fired and no longer stands.
await_told "$question" '^VEXA( [0-9.]+)?$' "the withdrawal of the stop that fired while locked" \
  "the stop fired while locked" stop-fired-told
[ "$(sim_count 107)" -eq "$withdraws" ] || fail "a withdrawal of the fired stop reached the gateway"
close_told "$question" "the withdrawal of the fired stop"
# Nothing was sent for it: the page's query reaches the gateway after the box, and no withdrawal
# before it.
recover_stop_orders
[ "$(sim_count 107)" -eq "$withdraws" ] || fail "a withdrawal of the fired stop reached the gateway"
echo "the stop's withdrawal asked before the lock, the stop fired while locked: told, nothing sent"
[ -z "$faults" ] || fail "$faults"
echo "PASS: every window where it was, to the pixel, after being opened again and after two locks, stacked as it stood; a stop fired while locked told, not withdrawn, under $wm on $display in ${SECONDS} s; screenshots in $shots"
