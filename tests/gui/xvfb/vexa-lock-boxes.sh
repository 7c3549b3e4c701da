#!/usr/bin/env bash
# The real VEXA binary on a virtual display under a window manager, against the demo's peers:
# nothing stands over the idle prompt or lock, and what was held comes back after the unlock in
# the order it came, saying what is true then.
# - A BUY fills and its OCO's "Are you sure?" is left open; with the idle time at 1 minute
#   (Setting.ini) the idle prompt, closed by its close box: the lock at once. The market falls below the stop leg's trigger
#   while locked and stays there: after the unlock the question is not asked again, a box tells
#   that the pair would act at once, and neither leg reaches the gateway.
# - A BUY's confirmation is left open; at the next idle time the idle prompt opens above it, its
#   text whole.
# - The prompt's countdown runs out and the lock hides the program. The gateway's links drop
#   ("drop"): no box opens over the lock while the program logs in again by itself.
# - The login password typed into the lock opens it: the confirmation's price is checked against
#   the market now first (the deviation question), then the confirmation comes back, saying it
#   was asked before the lock; cancelled, it sends nothing. Then the link's box, which says that
#   the link was lost and is back, as it is now.
# Screenshots go to <shots>.
#
#   vexa-lock-boxes.sh <bin folder> <peers script> <shots folder> openbox|xfwm4
# A fill's "Order Done" notice (off in a settings file that does not name it) opens the OCO wizard.
before_login() {
  mkdir -p "$work/data/VEXA/DEMO01"
  printf '[Form]\nActiveTimeoutDuration=1\nPopupForDoneOrder=true\n' >"$work/data/VEXA/DEMO01/Setting.ini"
}
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"
[ -n "$wm" ] || fail "a window manager must be named"

box_says() { grep -a "VEXA: the link's box says: " "$work/vexa.err" | tail -1 | sed 's/.*box says: //'; }

show_in_quotes HSIZ6
# ---- A first lock: an OCO's confirmation open, the market past its stop leg meanwhile ----------
# A BUY fills at 25000 (the market held there); "OCO" on its notice, the limit leg 600 above the
# fill, the stop leg the wizard's 1% below (24750); "Are you sure?" left open.
hold_price HSIZ6 25000
order_panel BUY 30000
confirm_oco_wizard "$(window '^Order Done$')" 600 oco-wizard
oco_question=$confirm
stops=$(sim_count 241) orders=$(sim_count 284)
pause 1
import -window root "$shots/oco-asked.png"
lock_by_closing_prompt "$oco_question"
viewable "$oco_question" && fail "the OCO's question is shown behind the lock"
# The market falls below the stop leg's trigger while locked and stays there.
hold_price HSIZ6 24500
# The feed publishes the held price at the contract's next turn, about a second on; nothing the
# lock shows tells when the program has it.
pause 2
import -window root "$shots/locked-market-past-stop.png"
type_into_lock
viewable "$main" || fail "the password did not open the lock"
# The question is not asked again: the trader is told that the pair would act at once.
await_told "$oco_question" '^VEXA [0-9.]+$' "the OCO's question" "the OCO would act at once" oco-told
[ "$(sim_count 241)" -eq "$stops" ] || fail "the OCO's stop leg reached the gateway"
[ "$(sim_count 284)" -eq "$orders" ] || fail "the OCO's limit leg reached the gateway"
close_told "$oco_question" "the OCO's question"
# Nothing was sent for it: the "Stop Limit" page's query reaches the gateway after the box, and no
# leg before it.
recover_stop_orders tab
[ "$(sim_count 241)" -eq "$stops" ] || fail "the OCO's stop leg reached the gateway"
[ "$(sim_count 284)" -eq "$orders" ] || fail "the OCO's limit leg reached the gateway"
# The wizard closed, out of the way of what follows.
wm_close "$(window '^Input OCO Order$')"
echo "the OCO's confirmation asked before the lock, the market past its stop leg: told, nothing sent"

# ---- A second lock: boxes over the prompt and the lock -----------------------------------------
# The order's confirmation ("Orders information") left open, unanswered, for HSIZ6.
orders=$(sim_count 284)
ask_from_panel BUY 30000
confirm=$(window '^Orders information$')
# The deviation question (also "VEXA") gone before the prompt is looked for.
pause 2

await_idle_prompt
import -window root "$shots/prompt-over-confirmation.png"
import -window "$prompt" "$shots/prompt.png"
viewable "$confirm" || fail "the confirmation closed when the prompt came"
[ "$(stack_place "$prompt")" -gt "$(stack_place "$confirm")" ] ||
  fail "the idle prompt opened under the order's confirmation: $(xprop -root _NET_CLIENT_LIST_STACKING)"

# The prompt's 60 s run out: the lock, the window named "VEXA" once the main window is hidden.
await_lock_window 200 0.5 "no idle lock within 100 s of the prompt"
echo "locked at $SECONDS s"
viewable "$confirm" && fail "the order's confirmation is shown behind the lock"

# The links drop while locked; the program logs in again by itself. No box meanwhile.
logins=$(sim_count 0)
traced=$(grep -ac "the link's box says" "$work/vexa.err" || true)
bash "$peers" push "$work" drop
for _ in {1..600}; do
  shown '^VEXA 3\.2$'
  [ "${#SHOWN[@]}" -eq 0 ] || fail "a box opened over the lock: ${SHOWN[*]}"
  [ "$(sim_count 0)" -gt "$logins" ] && [[ "$(box_says)" == *"is back"* ]] && break
  kill -0 "$vexa" 2>/dev/null || fail "VEXA ended: $(tail -3 "$work/vexa.err")"
  pause 0.1
done
[ "$(grep -ac "the link's box says" "$work/vexa.err" || true)" -gt "$traced" ] ||
  fail "the links dropped and no box was asked for"
[ "$(sim_count 0)" -gt "$logins" ] || fail "no relogin within 60 s of the drop"
pause 2
shown '^VEXA 3\.2$'
[ "${#SHOWN[@]}" -eq 0 ] || fail "a box opened over the lock: ${SHOWN[*]}"
import -window root "$shots/locked-after-drop.png"
echo "links dropped and back while locked: no box over the lock ($(box_says))"

# The login password typed into the lock, and Enter.
type_into_lock
viewable "$main" || fail "the password did not open the lock"

# First the confirmation asked before the lock, alone, its price checked against the market now
# before it shows: the link's box waits behind it.
deviation_before_confirmation "$confirm" "$orders" deviation-after-unlock
pause 1
shown '^VEXA 3\.2$'
[ "${#SHOWN[@]}" -eq 0 ] || fail "the link's box came before the confirmation was answered"
import -window root "$shots/unlocked-confirmation.png"
import -window "$confirm" "$shots/confirmation-asked-before-lock.png"
xdotool windowfocus --sync "$confirm" key Escape
await_hidden "$confirm" || fail "Escape did not cancel the confirmation"
[ "$(sim_count 284)" -eq "$orders" ] || fail "the cancelled confirmation sent the order"
echo "after the unlock: the confirmation first; cancelled, nothing sent"

# Then the link's box, saying what the link is now.
link_box=$(window '^VEXA 3\.2$')
pause 1
import -window root "$shots/unlocked-link-box.png"
import -window "$link_box" "$shots/link-box-after-unlock.png"
[[ "$(box_says)" == *"was lost and is back"* ]] ||
  fail "after the unlock the link's box says '$(box_says)', not that the link is back"
xdotool windowfocus --sync "$link_box" key Return
await_hidden "$link_box" || fail "the link's box did not close on Return"

echo "PASS: nothing over the idle prompt or lock; after the unlock the confirmation, then the link's box saying the link is back; an OCO that would act at once told, not sent, under $wm on $display in ${SECONDS} s; screenshots in $shots"
