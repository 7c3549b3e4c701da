#!/usr/bin/env bash
# The OCO rules in the real VEXA program across a kill and an outage, on a virtual display, against
# the simulator and a private broker.
# 1. A BUY fills; its OCO is confirmed while the simulator holds back the answers to the legs
#    (its "delay"); the program is killed (SIGKILL) once both legs reached the gateway, before the
#    limit leg's answer. While it is closed the price falls through the stop leg's trigger (the
#    simulator's "price"): the stop fires. At the next start the limit leg is withdrawn, no new
#    stop and no new pair go, one box tells it, and the rule ends.
# 2. The trader rests a SELL by hand at the price an OCO's limit leg will take; the link goes
#    down; an OCO for a new fill is confirmed in the outage. Once the gateway accepts again both
#    legs go: the trader's SELL is not taken for the limit leg.
# Screenshots go to <shots>.
#
#   vexa-oco-crash.sh <bin folder> <peers script> <shots folder> [openbox|twm]
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"

# The body of the newest request of a tag, its fields one a line.
last_body() { sim_last "$1" | python3 -c 'import json,sys; [print(v) for v in json.loads(sys.stdin.read())["body"]]'; }

# ---- 1. Killed before the legs' answers; the stop fires while closed --------------------------
on_main 60 14  # the order panel's contract, from the quote part
xdotool key ctrl+a
xdotool type --delay 20 HSIZ6
xdotool key Return
order_panel BUY 30000
# The stop's entry answered at once, its monitoring 2 s late, the limit leg 20 s late.
bash "$peers" push "$work" "delay 105 2000"
bash "$peers" push "$work" "delay 284 20000"
confirm_oco_wizard "$(window '^Order Done$')" 600 crash-oco-wizard
stops_before=$(sim_count 105) orders_before=$(sim_count 284)
click "$confirm" $((WIDTH * 26 / 100)) $((HEIGHT * 81 / 100))  # "Yes"
await_sim 105 "$stops_before" "the OCO's stop leg"
for _ in {1..100}; do
  [ "$(sim_count 284)" -gt "$orders_before" ] && break
  pause 0.1
done
[ "$(sim_count 284)" -gt "$orders_before" ] || fail "the OCO's limit leg did not reach the gateway"
limit_price=$(last_body 284 | sed -n 7p)
trigger=$(last_body 105 | sed -n 4p)
pause 0.5
# The journal names the limit leg on its way (kind 0), its answer not come.
journal=$(rule_key Requests 1)
[[ "$journal" == *",0,1,"* ]] || fail "the limit leg on its way is not in the rule's journal: $journal"
import -window root "$shots/crash-before-answers.png"
kill -9 "$vexa"
wait "$vexa" 2>/dev/null || true
vexa=""
echo "killed with the limit leg at $limit_price on its way (journal: $journal), stop trigger $trigger"
bash "$peers" push "$work" "delay 105 0"
bash "$peers" push "$work" "delay 284 0"
pause 1
# The stop fires: the price falls through its trigger.
bash "$peers" push "$work" "price HSIZ6 $(python3 -c "print(int(float('$trigger')) - 5)")"
pause 1

withdrawals_before=$(sim_count 153) stops_before=$(sim_count 241) orders_before=$(sim_count 284)
start_vexa
await_sim 153 "$withdrawals_before" "the limit leg's withdrawal after the start"
told=$(window '^VEXA [0-9.]+$')
pause 0.5
import -window root "$shots/crash-stop-fired-at-start.png"
await_rules 'ORDER_Status_1=2' "the rule whose stop fired did not end"
limit=$(rule_key Limit_OrderNo 1)
expect_sim 153 "\"body\":[$limit," "the limit leg's withdrawal"
pause 2
[ "$(sim_count 241)" -eq "$stops_before" ] || fail "a new stop was sent after the start"
[ "$(sim_count 284)" -eq "$orders_before" ] || fail "a new order was sent after the start"
geometry "$told"
click "$told" $((WIDTH - 50)) $((HEIGHT - 23))  # OK
# The catch-up's box names the leg found; the withdrawal is told once the gateway answered it.
withdrawn=$(window '^VEXA [0-9.]+$' "$told")
pause 0.5
import -window root "$shots/crash-limit-withdrawn-told.png"
geometry "$withdrawn"
click "$withdrawn" $((WIDTH - 50)) $((HEIGHT - 23))  # OK
echo "at the start: the stop fired while closed, limit leg $limit withdrawn, nothing sent again"

# ---- 2. A look-alike of the trader's before an OCO confirmed in an outage ----------------------
# The market held at 25000: a BUY fills there; the trader rests a SELL 1 at 25600 by hand, where
# the OCO's limit leg (600 above the fill) will go.
hold_price HSIZ6 25000
on_main 60 14  # the order panel's contract, from the quote part (empty after the start)
xdotool key ctrl+a
xdotool type --delay 20 HSIZ6
xdotool key Return
shown '^Order Done$'
notices_before=${SHOWN[*]}
order_panel BUY 30000
done_notice=$(window '^Order Done$' "$notices_before")
orders_before=$(sim_count 284)
send_from_panel SELL 25600
await_sim 284 "$orders_before" "the trader's SELL at 25600"
lookalikes=$(grep '"tag":284}' "$work/sim.out" | grep -c '"HKFE_F",0,25600' || true)
[ "$lookalikes" -eq 1 ] || fail "the trader's SELL at 25600 is not at the gateway once ($lookalikes)"
pause 1
# The gateway goes down (connections refused); the link's box is answered.
bash "$peers" push "$work" refuse
lost=$(window '^VEXA [0-9.]+$')
xdotool windowfocus --sync "$lost" key Return
pause 1
confirm_oco_wizard "$done_notice" 600 outage-oco-wizard
stops_before=$(sim_count 241) orders_before=$(sim_count 284)
click "$confirm" $((WIDTH * 26 / 100)) $((HEIGHT * 81 / 100))  # "Yes"
waits=$(window '^VEXA [0-9.]+$')  # the legs wait for the link
pause 0.5
import -window root "$shots/outage-legs-wait.png"
xdotool windowfocus --sync "$waits" key Return
bash "$peers" push "$work" accept
for _ in {1..600}; do
  [ "$(sim_count 241)" -gt "$stops_before" ] && [ "$(sim_count 284)" -gt "$orders_before" ] && break
  pause 0.1
done
[ "$(sim_count 241)" -gt "$stops_before" ] || fail "the stop leg did not reach the gateway after accept"
[ "$(sim_count 284)" -gt "$orders_before" ] || fail "the limit leg did not reach the gateway after accept"
sells=$(grep '"tag":284}' "$work/sim.out" | grep -c '"HKFE_F",0,25600' || true)
[ "$sells" -eq 2 ] || fail "SELLs at 25600 at the gateway: $sells, not the trader's and the leg"
await_rules 'ORDER_Legs_State_2=2' "the OCO confirmed in the outage not kept as placed"
pause 1
import -window root "$shots/outage-legs-placed.png"
rules_page fkeys-after-crash-and-outage
echo "outage: the trader's SELL at 25600 not taken for a leg; both legs went once the link was back"

echo "PASS: OCO across a kill and an outage on $display${wm:+ under $wm} in ${SECONDS} s; screenshots in $shots"
