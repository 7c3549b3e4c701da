#!/usr/bin/env bash
# The OCO rules in the real VEXA program on a virtual display, against the simulator and a
# private broker. A BUY fills; "OCO" on its "Order Done" notice, Confirm and "Yes" send both legs
# with no other click. The program is closed, and the limit leg fills while it is closed (the
# simulator's "price"); at the next start the stop leg's withdrawal reaches the simulator, one
# box tells what happened, the F.Keys page shows the rule ended, and a second wizard for the same
# fill is refused. An automatic rule left in OrderRule.ini meanwhile fires on the first price:
# its order and, once it is done, both legs of its pair reach the simulator without any click.
# Closed again, that pair's stop leg fires (the simulator lists it as fired): at the next start
# its limit leg's withdrawal reaches the simulator and one box tells that the stop fired. A third
# OCO's limit leg fills while the simulator refuses connections: its stop leg's withdrawal waits
# for the link and reaches the simulator after "accept", with no click.
# Screenshots go to <shots>.
#
#   vexa-oco.sh <bin folder> <peers script> <shots folder> [openbox|twm]
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"

# No confirmation of an order opened by itself.
no_confirmation() {  # what was sent
  xdotool search --onlyvisible --name '^Orders information$' >/dev/null 2>&1 &&
    fail "$1 asked for a confirmation"
  return 0
}

# ---- A fill and its OCO: both legs without another click --------------------------------------
# The order panel takes its contract from the quote part.
on_main 60 14
xdotool key ctrl+a
xdotool type --delay 20 HSIZ6
xdotool key Return
order_panel BUY 30000
# The limit leg 600 above the fill, where it rests; the stop leg the wizard's 1% below.
confirm_oco_wizard "$(window '^Order Done$')" 600 oco-wizard
stops_before=$(sim_count 241) orders_before=$(sim_count 284)
click "$confirm" $((WIDTH * 26 / 100)) $((HEIGHT * 81 / 100))  # "Yes"
await_sim 241 "$stops_before" "the OCO's stop leg"
await_sim 284 "$orders_before" "the OCO's limit leg"
expect_sim 284 '"A12345","HSIZ6",12,2026,"HKFE_F",0,' "the OCO's limit leg (a SELL)"
no_confirmation "the OCO's limit leg"
limit=$(sim_last 284 | grep -oE '"HKFE_F",0,[0-9.]+' | sed 's/.*,//')
limit=${limit%.*}
await_rules 'ORDER_Legs_State_1=2' "the OCO's legs not kept as placed"
stop=$(sed -n 's/^ORDER_Stop_OrderNo_1=//p' "$rules")
echo "OCO placed from the done notice: its limit leg at $limit and its stop leg, no other click"

# ---- Closed; the limit leg fills meanwhile ----------------------------------------------------
close_vexa
# An automatic rule the trader keeps (its button stays disabled in the program; rules come from
# the file): BUY 1 HSIZ6 at the last price + 50 once the last price is at or above 20000 (at the
# first price), with a pair 300 either side of its fill.
python3 - "$rules" <<'PY'
import sys
path = sys.argv[1]
keys = {
    "Contract": "HSIZ6", "Account": "A12345", "CompareObjectForMarket": "0",
    "CompareObjectForOCO": "0", "CompareOperationForOCO": "1", "Side": "1", "Quantity": "1",
    "AHFT": "0", "CompareLimitPrice": "20000", "MarketPriceDiff": "50", "LimitPriceDiff": "300",
    "StopPriceDiff": "-300", "StopLimitPriceDiff": "0",
}
lines = open(path).read().splitlines()
out, in_auto, written = [], False, False
for line in lines:
    if line.strip().startswith("["):
        in_auto = line.strip() == "[AutoOCO]"
        out.append(line)
        if in_auto:
            out += [f"ORDER_{k}_1={v}" for k, v in keys.items()]
            written = True
        continue
    if not in_auto:
        out.append(line)
if not written:
    out += ["[AutoOCO]"] + [f"ORDER_{k}_1={v}" for k, v in keys.items()]
open(path, "w").write("\n".join(out) + "\n")
PY
bash "$peers" push "$work" "price HSIZ6 $((limit + 10))"
pause 1

# ---- The next start catches up ------------------------------------------------------------------
withdrawals_before=$(sim_count 107) stops_before=$(sim_count 241) orders_before=$(sim_count 284)
start_vexa
await_sim 107 "$withdrawals_before" "the withdrawal of the stop leg after the start"
expect_sim 107 "$stop" "the stop leg's withdrawal"
told=$(window '^VEXA [0-9.]+$')
pause 0.5
import -window root "$shots/oco-caught-up-at-start.png"
geometry "$told"
await_rules 'ORDER_Status_1=2' "the rule did not end"
click "$told" $((WIDTH - 50)) $((HEIGHT - 23))  # OK
echo "at the start: the stop leg's withdrawal reached the gateway, the trader told in one box"

# The automatic rule fired on the first price: its BUY, and once done both legs of its pair,
# with no click.
for _ in {1..200}; do
  [ "$(sim_count 284)" -ge $((orders_before + 2)) ] && [ "$(sim_count 241)" -gt "$stops_before" ] && break
  pause 0.1
done
[ "$(sim_count 284)" -ge $((orders_before + 2)) ] || fail "the automatic rule's order and limit leg did not reach the gateway"
[ "$(sim_count 241)" -gt "$stops_before" ] || fail "the automatic rule's stop leg did not reach the gateway"
expect_sim 284 '"A12345","HSIZ6",12,2026,"HKFE_F",0,' "the automatic rule's limit leg (a SELL)"
no_confirmation "the automatic rule's legs"
await_rules 'ORDER_Legs_State_2=2' "the automatic rule's pair not kept as placed"
grep -A1 '^\[AutoOCO\]' "$rules" | grep -q '^ORDER_' && fail "the fired automatic rule is still kept"
echo "automatic rule: its order and both legs of its pair reached the gateway, no click"

# The F.Keys page: the first rule ended, the automatic rule's pair placed, no automatic rule.
on_main 41 173
pause 1
import -window "$main" "$shots/fkeys-rule-states.png"
# Its "OCO Order" list: the first row in its wheat colour, the second white.
oco_row=$(count_colour "$shots/fkeys-rule-states.png" "$(main_box 320 14 14 566)" "rgb(255,228,179)" 3)
[ "$oco_row" -gt 1500 ] || fail "the F.Keys page lists no OCO rule ($oco_row row pixels)"

# A second wizard for the same fill: the fill's row in the done list (the oldest, the third),
# its "Order Done" notice's OCO, Confirm: refused, naming the rule. The automatic rule's fill
# may have a notice open already: its fill can reach the order list before the gateway's answer
# names the order as the rule's.
shown '^Order Done$'
notices_before=${SHOWN[*]}
on_main 820 537 2
stops_before=$(sim_count 241) orders_before=$(sim_count 284)
confirm_oco_wizard "$(window '^Order Done$' "$notices_before")" 600 oco-second-wizard
pause 0.5
import -window root "$shots/oco-second-wizard-refused.png"
click "$confirm" $((WIDTH - 50)) $((HEIGHT - 23))  # OK of the refusal, not "Are you sure?"
pause 1
[ "$(sim_count 241)" -eq "$stops_before" ] && [ "$(sim_count 284)" -eq "$orders_before" ] ||
  fail "a second wizard for the same fill sent orders"
grep -q '^ORDER_RefNo_3=' "$rules" && fail "a second wizard for the same fill stored a rule"

# ---- Closed; the automatic rule's stop leg fires meanwhile ---------------------------------------
wm_close "$(window '^Input OCO Order$')"  # the refused wizard
for _ in {1..30}; do
  xdotool search --onlyvisible --name '^Input OCO Order$' >/dev/null 2>&1 || break
  pause 0.1
done
# The gateway lists the fired stop as fired: at the next start its limit leg is withdrawn and the
# trader is told that the stop leg was triggered.
stop2=$(rule_key Stop_OrderNo 2) limit2=$(rule_key Limit_OrderNo 2) fill2=$(rule_key Price 2)
fill2=${fill2%.*}
close_vexa
bash "$peers" push "$work" "price HSIZ6 $((fill2 - 400))"
pause 1
withdrawals_before=$(sim_count 153)
start_vexa
await_sim 153 "$withdrawals_before" "the limit leg's withdrawal after the stop fired"
expect_sim 153 "\"body\":[$limit2," "the limit leg's withdrawal"
told=$(window '^VEXA [0-9.]+$')
pause 0.5
import -window root "$shots/oco-stop-fired-at-start.png"
geometry "$told"
await_rules 'ORDER_Status_2=2' "the rule of the fired stop $stop2 did not end"
click "$told" $((WIDTH - 50)) $((HEIGHT - 23))  # OK
echo "at the start: stop $stop2 fired while closed, limit leg $limit2 withdrawn, the trader told"

# ---- The limit leg fills while the gateway refuses connections ------------------------------------
# Its stop leg's withdrawal waits for the link and reaches the gateway after "accept", no click.
on_main 60 14  # the order panel's contract, from the quote part
xdotool key ctrl+a
xdotool type --delay 20 HSIZ6
xdotool key Return
shown '^Order Done$'
notices_before=${SHOWN[*]}
order_panel BUY 30000
confirm_oco_wizard "$(window '^Order Done$' "$notices_before")" 600 oco-wizard-outage
click "$confirm" $((WIDTH * 26 / 100)) $((HEIGHT * 81 / 100))  # "Yes"
await_rules 'ORDER_Legs_State_3=2' "the third OCO's legs not kept as placed"
stop3=$(rule_key Stop_OrderNo 3) fill3=$(rule_key Price 3)
bash "$peers" push "$work" refuse
lost=$(window '^VEXA [0-9.]+$')  # the link is lost
xdotool windowfocus --sync "$lost" key Return
pause 1
withdrawals_before=$(sim_count 107)
bash "$peers" push "$work" "price HSIZ6 $((${fill3%.*} + 610))"
waits=$(window '^VEXA [0-9.]+$')  # the withdrawal waits for the link
pause 0.5
import -window root "$shots/oco-withdrawal-waits.png"
xdotool windowfocus --sync "$waits" key Return
bash "$peers" push "$work" accept
for _ in {1..600}; do
  [ "$(sim_count 107)" -gt "$withdrawals_before" ] && break
  pause 0.1
done
[ "$(sim_count 107)" -gt "$withdrawals_before" ] || fail "the stop leg's withdrawal did not reach the gateway after accept"
expect_sim 107 "$stop3" "the stop leg's withdrawal after accept"
await_rules 'ORDER_Status_3=2' "the rule whose limit leg filled during the outage did not end"
pause 1
import -window root "$shots/oco-after-outage.png"
rules_page fkeys-after-outage
echo "outage: limit leg filled while refused; stop $stop3 withdrawn after accept, no click"

echo "PASS: OCO legs without a click, caught up after a start, one pair an order, on $display${wm:+ under $wm} in ${SECONDS} s; screenshots in $shots"
