#!/usr/bin/env bash
# The real VEXA binary on a virtual display under a window manager, against the demo's peers:
# every window comes in front when clicked, and the idle prompt stands above them all.
# - A "5 Price Depth" window is opened, then an order ticket and the quick-trade ladder over it;
#   none of the three is a transient of the whole program (WM_TRANSIENT_FOR), and a click into
#   the depth window's uncovered part brings it above both in the window manager's stack.
# - After a click in the depth window, the main window's close box (WM_DELETE_WINDOW) asks
#   "Are you sure to exit?" in a box owned by the main window; "No" keeps the program.
# - The stay-on-top "Stop Limit" amend window, moved and closed by its close box, opens again
#   where it was left.
# - "zzz9" and Enter in the ladder's A/C box with the stay-on-top amend window over the ladder:
#   the box telling the account is unknown stands above the amend window and answers a click;
#   the main panel's A/C box does not take the account.
# - An order ticket's BUY far from the market with the stay-on-top amend window elsewhere: after
#   "Yes" to the deviation question, the quantity check (600 lots) and the order confirmation
#   (1 lot) are owned by the ticket and open over it, and Return answers each.
# - A fill while the order panel's confirmation is open: its "Order Done" notice opens once
#   Escape has answered the confirmation; a confirmation asked while that notice stands over the
#   main window opens above it, with the main window it belongs to; once answered, the notice is
#   above the main window again.
# - With the idle time at 1 minute and fills' notices on (Setting.ini), the idle prompt opens above every window, the
#   ladder and the stay-on-top amend window too, and its "Continue" answers a click.
# Screenshots go to <shots>.
#
#   vexa-stacking.sh <bin folder> <peers script> <shots folder> openbox|xfwm4
before_login() {
  mkdir -p "$work/data/VEXA/DEMO01"
  printf '[Form]\nActiveTimeoutDuration=1\nPopupForDoneOrder=True\n' >"$work/data/VEXA/DEMO01/Setting.ini"
}
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"
[ -n "$wm" ] || fail "a window manager must be named"

# Fails unless the first window stands above each of the others in the stack.
expect_above() {  # what, window, other windows...
  local what=$1 top=$2 place other under
  shift 2
  place=$(stack_place "$top")
  [ -n "$place" ] || fail "$what is not in the stack"
  for other in "$@"; do
    under=$(stack_place "$other")
    [ -n "$under" ] && [ "$place" -gt "$under" ] ||
      fail "$what is not above window $other in the stack ($place vs ${under:-?}): $(xprop -root _NET_CLIENT_LIST_STACKING)"
  done
}
# Fails when the window is a transient of any window.
expect_own_window() {  # what, window
  if xprop -id "$2" WM_TRANSIENT_FOR | grep -q 'window id'; then
    fail "$1 is a transient: $(xprop -id "$2" WM_TRANSIENT_FOR)"
  fi
}

# HSIZ6 in the quote lists; its depth window below the main window, then the ticket and the
# ladder moved over its right-hand part (the main window's top, with its "+" buttons and "Quick
# Open", stays clear).
show_in_quotes HSIZ6
on_main 646 90  # the depth list's "+"
depth=$(window '^5 Price Depth')
geometry "$main"
main_bottom=$((Y + HEIGHT))
xdotool windowmove "$depth" 20 $((main_bottom + 30))
pause 0.5
geometry "$depth"
depth_x=$X depth_y=$Y depth_w=$WIDTH depth_h=$HEIGHT
# A point of its left-hand part below the main window.
depth_point=$((main_bottom + 15 - depth_y))
[ "$depth_point" -gt 5 ] && [ "$depth_point" -lt "$depth_h" ] || depth_point=$((depth_h - 8))
on_main 983 81  # the order ticket's "+"
ticket=$(window '^New Order')
xdotool windowmove "$ticket" $((depth_x + depth_w / 2)) $((depth_y + 10))
open_navigator
navigator_button 3  # Quick Trade
quick=$(window '^Quick Trade')
xdotool windowmove "$quick" $((depth_x + depth_w * 2 / 3)) $((depth_y + 40))
pause 0.5
expect_above "the ladder" "$quick" "$depth"
expect_above "the ticket" "$ticket" "$depth"
for what in depth ticket quick; do expect_own_window "the $what window" "${!what}"; done
import -window root "$shots/depth-covered.png"
# A click into the depth window's uncovered left part.
click "$depth" 12 "$depth_point"
pause 0.5
expect_above "the clicked depth window" "$depth" "$ticket" "$quick"
import -window root "$shots/depth-clicked.png"
echo "the depth window came above the ticket and the ladder on a click"

# The frame's close box of the main window after a press in the depth window: the question is
# the main window's.
click "$depth" 12 "$depth_point"
wm_close "$main"
sure=$(window '^VEXA$')
owner=$(xprop -id "$sure" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*' || true)
[ -n "$owner" ] && [ "$((owner))" = "$((main))" ] ||
  fail "the exit question's owner is ${owner:-none}, not the main window ($main)"
pause 0.5
import -window root "$shots/exit-question.png"
geometry "$sure"
click "$sure" $((WIDTH * 117 / 161)) $((HEIGHT * 65 / 79))  # "No"
for _ in {1..50}; do
  xdotool search --onlyvisible --name '^VEXA$' >/dev/null 2>&1 || break
  pause 0.1
done
kill -0 "$vexa" 2>/dev/null || fail "VEXA ended after No"
echo "the exit question was the main window's"

# The "Stop Limit" tab: a buy stop for A12345, listed; a double-click on its row opens the
# stay-on-top amend window, moved, closed by its close box and opened again.
stop_amend_window
xdotool windowmove "$amend" 520 430
pause 0.5
frame_place "$amend"
left="$FX,$FY"
echo "amend window left at $left"
wm_close "$amend"
for _ in {1..50}; do
  xdotool search --onlyvisible --name '^Stop Limit$' >/dev/null 2>&1 || break
  pause 0.1
done
on_main 100 499 2
amend=$(window '^Stop Limit$')
pause 0.5
frame_place "$amend"
import -window root "$shots/stop-amend-again.png"
[ "$FX,$FY" = "$left" ] || fail "the amend window opened again at $FX,$FY, not where it was left ($left)"
echo "the amend window opened again where it was left"

# "zzz9" and Enter in the ladder's A/C box, with the stay-on-top amend window over the ladder's
# middle, where its box opens: "Can not find account number" stands above the amend window,
# stay-on-top and owned by the ladder, and answers a click on its OK; the main panel's A/C box
# is not given the unknown account.
echo "the unknown account at $SECONDS s"
xdotool windowmove "$quick" 830 300
xdotool windowmove "$amend" 700 560
xdotool windowactivate --sync "$quick"
pause 1
main_account=$(main_box 290 12 706 49)
import -window "$main" "$work/main-before.png"
xdotool search --onlyvisible --name '^VEXA$' >/dev/null 2>&1 &&
  fail "the idle prompt opened before the account was typed"
type_into "$quick" 320 20 zzz9
xdotool key Return
# The box, owned by the ladder (WM_TRANSIENT_FOR).
told="" owners=""
for _ in {1..100}; do
  owners=""
  for id in $(xdotool search --onlyvisible --name '^VEXA( [0-9.]+)?$' 2>/dev/null); do
    owner=$(xprop -id "$id" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*' || true)
    owners+=" $id:${owner:-none}"
    [ -n "$owner" ] && [ "$((owner))" = "$((quick))" ] && told=$id
  done
  [ -n "$told" ] && break
  pause 0.1
done
import -window root "$shots/unknown-account.png"
[ -n "$told" ] || fail "no box owned by the ladder ($quick) told the unknown account; boxes (id:owner):$owners"
pause 1
import -window root "$shots/unknown-account.png"
xprop -id "$told" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
  fail "the box is not stay-on-top: $(xprop -id "$told" _NET_WM_STATE)"
expect_above "the box" "$told" "$amend" "$quick" "$main"
geometry "$told"
click "$told" $((WIDTH - 52)) $((HEIGHT - 22))  # OK, at the bottom right
for _ in {1..50}; do
  xwininfo -id "$told" 2>/dev/null | grep -q IsViewable || break
  pause 0.1
done
xwininfo -id "$told" 2>/dev/null | grep -q IsViewable && fail "a click on OK did not answer the box"
import -window "$main" "$work/main-after.png"
same=$(compare -metric AE -crop "$main_account" "$work/main-before.png" "$work/main-after.png" null: 2>&1 || true)
[ "${same%% *}" = 0 ] || fail "the main panel's A/C box changed after the unknown account ($same pixels)"
echo "the unknown account's box stood above the stay-on-top window and answered a click"

# The ticket's BUY at a price far below the market, the stay-on-top amend window elsewhere: the
# deviation question, and after its "Yes" the quantity check (600 lots: DEMO01 may enter 500) and
# the order confirmation (1 lot), are each owned by the ticket (WM_TRANSIENT_FOR) and stand over
# it; Return answers the quantity check and the confirmation, which sends the order.
echo "the ticket's boxes at $SECONDS s"
expect_over_ticket() {  # what, box
  local owner cx cy
  owner=$(xprop -id "$2" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*' || true)
  [ -n "$owner" ] && [ "$((owner))" = "$((ticket))" ] ||
    fail "$1 is owned by ${owner:-no window}, not by the ticket ($ticket)"
  geometry "$2"
  cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2))
  geometry "$ticket"
  [ "$cx" -ge "$X" ] && [ "$cx" -le $((X + WIDTH)) ] && [ "$cy" -ge "$Y" ] && [ "$cy" -le $((Y + HEIGHT)) ] ||
    fail "$1 (centre $cx,$cy) is not over the ticket (${WIDTH}x$HEIGHT+$X+$Y)"
}
await_gone() {  # window, what
  for _ in {1..50}; do
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
    pause 0.1
  done
  fail "$2"
}
xdotool windowmove "$ticket" 60 560
xdotool windowmove "$amend" 700 560
xdotool windowactivate --sync "$ticket"
pause 0.5
type_into "$ticket" 155 21 HSIZ6
xdotool key Return
type_into "$ticket" 150 49 A12345
xdotool key Tab
type_into "$ticket" 155 117 10000
for lots in 600 1; do
  type_into "$ticket" 155 194 $lots
  orders=$(sim_count 284)
  click "$ticket" 70 270  # BUY
  question=$(window '^VEXA$')
  pause 0.5
  expect_over_ticket "the deviation question ($lots lots)" "$question"
  geometry "$question"
  click "$question" $((WIDTH / 2 - 65)) $((HEIGHT - 23))  # Yes
  if [ "$lots" = 600 ]; then
    box=$(window '^VEXA$' "$question")
    what="the quantity check"
  else
    box=$(window '^Orders information$')
    what="the order confirmation"
  fi
  pause 0.5
  expect_over_ticket "$what" "$box"
  expect_above "$what" "$box" "$amend" "$ticket"
  import -window root "$shots/ticket-box-$lots.png"
  xdotool key Return
  await_gone "$box" "Return did not answer $what"
done
await_sim 284 "$orders" "the ticket's BUY confirmed by Return"
expect_sim 284 '["A12345","HSIZ6",' "the ticket's BUY"
pause 0.5
import -window root "$shots/ticket-confirmed.png"
echo "the ticket's boxes stood over the ticket, owned by it, and Return answered them"

# A fill while the order panel's confirmation is open: its "Order Done" notice opens once the
# confirmation is answered (Escape), never over it. With that notice standing over the main
# window, the next confirmation opens above it, the main window it belongs to between them.
echo "a notice and a question at $SECONDS s"
hold_price HSIZ6 25000
orders=$(sim_count 284)
send_from_panel SELL 25600  # rests above the market
await_sim 284 "$orders" "the SELL at 25600"
orders=$(sim_count 284)
shown '^Order Done$'
notices=${SHOWN[*]}
ask_from_panel BUY 30000
confirmation=$(window '^Orders information$')
hold_price HSIZ6 25700  # the SELL fills
pause 1.5
import -window root "$shots/fill-under-confirmation.png"
shown '^Order Done$'
[ "${SHOWN[*]}" = "$notices" ] || fail "the fill's notice opened over the open confirmation"
xwininfo -id "$confirmation" | grep -q IsViewable || fail "the confirmation closed before it was answered"
xdotool windowfocus --sync "$confirmation" key Escape
await_gone "$confirmation" "Escape did not answer the confirmation"
notice=$(window '^Order Done$' "$notices")
xdotool windowmove "$notice" 300 250  # where the next confirmation opens
pause 0.5
import -window root "$shots/notice-after-answer.png"
expect_above "the notice" "$notice" "$main"
geometry "$notice"
notice_colour=$(pixel "$shots/notice-after-answer.png" $((X + 4)) $((Y + HEIGHT - 4)))
ask_from_panel BUY 30000
confirmation=$(window '^Orders information$')
pause 0.5
import -window root "$shots/confirmation-over-notice.png"
expect_above "the confirmation" "$confirmation" "$notice" "$main"
expect_above "the main window" "$main" "$notice"
geometry "$confirmation"
covered=$(count_colour "$shots/confirmation-over-notice.png" "${WIDTH}x$HEIGHT+$X+$Y" "$notice_colour" 3)
[ "$covered" = 0 ] || fail "the notice's colour ($notice_colour) shows in the confirmation: $covered pixels"
xdotool windowfocus --sync "$confirmation" key Escape
await_gone "$confirmation" "Escape did not answer the confirmation over the notice"
[ "$(sim_count 284)" = "$orders" ] || fail "a confirmation answered by Escape sent an order"
pause 0.5
expect_above "the notice after the answer" "$notice" "$main"
echo "the fill's notice waited for the open confirmation, and a confirmation opened above it"

# No input for the idle time: the prompt opens above every window, stay-on-top ones included.
await_idle_prompt
expect_above "the idle prompt" "$prompt" "$quick" "$ticket" "$depth" "$main" "$amend"
import -window root "$shots/idle-prompt.png"
geometry "$prompt"
click "$prompt" $((WIDTH * 175 / 369)) $((HEIGHT * 62 / 81))  # Continue
for _ in {1..50}; do
  xdotool search --onlyvisible --name '^VEXA$' >/dev/null 2>&1 || break
  pause 0.1
done
xdotool search --onlyvisible --name '^VEXA$' >/dev/null 2>&1 && fail "Continue did not close the prompt"
pause 0.5
xwininfo -id "$main" | grep -q 'IsViewable' || fail "the main window is hidden after Continue"
import -window root "$shots/idle-continued.png"
echo "PASS: every window came in front on a click and the idle prompt stood above all under $wm on $display in ${SECONDS} s; screenshots in $shots"
