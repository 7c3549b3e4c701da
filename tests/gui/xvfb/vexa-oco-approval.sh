#!/usr/bin/env bash
# The OCO rules in the real VEXA program where the gateway acts on a leg's order in its own time,
# on a virtual display against the simulator and a private broker.
# 1. An OCO's limit leg whose answer is lost: the simulator holds back its answers to local
#    orders (its "delay"), and once the leg reached it the gateway goes down ("refuse"); the
#    price rises through the leg meanwhile and fills it. After "accept" and the relogin the leg
#    is never sent again, and the stop leg's withdrawal reaches the simulator with no click.
# 2. DEMO01's OCOs over the approval limit (101 lots, each fill approved by his supervisor SUP01
#    in a second program). A stop leg fires and the order it placed awaits approval: the trader
#    is told, the F.Keys page says so. SUP01 approves it with the program's own remark: the limit
#    leg's withdrawal reaches the simulator and the rule ends. A second pair's stop order
#    rejected: the trader is told in a box that his position has no stop, and the rule ends.
# Screenshots go to <shots>.
#
#   vexa-oco-approval.sh <bin folder> <peers script> <shots folder> [openbox|twm]
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"

# The ids of the program's boxes shown ("VEXA <version>"), for a wait on a new one.
boxes_shown() {
  shown '^VEXA [0-9.]+$'
  echo "${SHOWN[*]}"
}
# Up to 20 s for a box other than those shown before; fails with the text given.
await_new_box() {  # ids shown before, what the trader was not told
  local id
  for _ in {1..200}; do
    shown '^VEXA [0-9.]+$'
    for id in "${SHOWN[@]}"; do
      [[ " $1 " == *" $id "* ]] || return 0
    done
    pause 0.1
  done
  fail "the trader was not told within 20 s $2"
}
# The fills' "Order Done" notices moved aside, then each box shown raised, pictured whole in
# <shots>/<name>-<n>.png, and answered (left open with "open"); their ids added to $pictured.
pictured=""
shoot_boxes() {  # shot name[, open]
  local id n=0
  for id in $(xdotool search --onlyvisible --name '^Order Done$' 2>/dev/null); do
    xdotool windowmove "$id" 1040 600
  done
  shown '^VEXA [0-9.]+$'
  for id in "${SHOWN[@]}"; do
    n=$((n + 1))
    pictured+=" $id"
    xdotool windowraise "$id"
    pause 0.3
    import -window root "$shots/$1-$n.png"
    [ "${2:-}" = open ] || xdotool windowfocus --sync "$id" key Return 2>/dev/null || true
  done
}
# The first field of the newest request of a tag (an order's number, a decision's order).
first_field() { sim_last "$1" | python3 -c 'import json,sys; print(json.loads(sys.stdin.read())["body"][0])'; }
# The SELLs at a price that reached the simulator.
sells_at() { grep '"tag":284}' "$work/sim.out" | grep -c "\"HKFE_F\",0,$1" || true; }
# Up to 10 s for a rule's stop leg's number in OrderRule.ini; prints it.
stop_number() {  # rule number
  local number=""
  for _ in {1..100}; do
    number=$(rule_key Stop_OrderNo "$1")
    [ -n "$number" ] && break
    pause 0.1
  done
  [ -n "$number" ] || fail "rule $1's stop leg has no number: $(cat "$rules")"
  echo "$number"
}
# The F.Keys page in front, the boxes answered, pictured in <shots>/<name>.png.
rules_shot() {  # shot name
  xdotool windowraise "$main"
  rules_page "$1"
}
# Up to 20 s for a fill's "Order Done" notice of DEMO01's program, other than those shown before;
# prints its id. The supervisor's program shows one for the same fill: closed.
own_notice() {  # ids shown before
  local id notice=""
  for _ in {1..200}; do
    shown '^Order Done$'
    for id in "${SHOWN[@]}"; do
      [[ " $1 " == *" $id "* ]] && continue
      if [ "$(xdotool getwindowpid "$id" 2>/dev/null)" = "$vexa" ]; then notice=$id; fi
    done
    [ -n "$notice" ] && break
    pause 0.1
  done
  [ -n "$notice" ] || fail "no Order Done notice of DEMO01's program"
  for id in "${SHOWN[@]}"; do
    [[ " $1 " == *" $id "* ]] || [ "$id" = "$notice" ] || wm_close "$id"
  done
  # Where its "OCO" is on the screen: the window manager may stack it on the notices moved aside.
  xdotool windowmove "$notice" 500 400
  echo "$notice"
}
# The contract into the quote part, from which the order panel takes it.
quote_contract() {
  xdotool windowraise "$main"
  on_main 60 14
  xdotool key ctrl+a
  xdotool type --delay 20 HSIZ6
  xdotool key Return
}

# ---- 1. A limit leg's answer lost; the leg fills while the gateway is down ----------------------
# The market held at 25000: a BUY fills there, its OCO's limit leg rests at 25600.
hold_price HSIZ6 25000
quote_contract
order_panel BUY 30000
bash "$peers" push "$work" "delay 284 20000"
confirm_oco_wizard "$(window '^Order Done$')" 600 lost-oco-wizard
stops_before=$(sim_count 241) orders_before=$(sim_count 284)
click "$confirm" $((WIDTH * 26 / 100)) $((HEIGHT * 81 / 100))  # "Yes"
await_sim 241 "$stops_before" "the OCO's stop leg"
await_sim 284 "$orders_before" "the OCO's limit leg"
expect_sim 284 '"A12345","HSIZ6",12,2026,"HKFE_F",0,' "the OCO's limit leg (a SELL)"
limit=$(sim_last 284 | grep -oE '"HKFE_F",0,[0-9.]+' | sed 's/.*,//')
stop=$(stop_number 1)
# Down before the leg's answer (20 s late) came: the answer is lost with the link.
bash "$peers" push "$work" refuse
lost=$(window '^VEXA [0-9.]+$')
xdotool windowfocus --sync "$lost" key Return
shown '^Order Done$'
notices=${SHOWN[*]}
hold_price HSIZ6 $((${limit%.*} + 100))
bash "$peers" push "$work" "delay 284 0"
# The leg's fill reaches the program through the broker: its notice, which opens once the link's
# box open then is answered (a notice never opens over a box).
shoot_boxes lost-leg-filled-while-down
own_notice "$notices" >/dev/null
boxes=$(boxes_shown)
withdrawals_before=$(sim_count 107)
bash "$peers" push "$work" accept
for _ in {1..600}; do
  [ "$(sim_count 107)" -gt "$withdrawals_before" ] && break
  pause 0.1
done
# The catch-up's sends go together: a leg sent again is at the simulator by the withdrawal.
sells=$(sells_at "$limit")
[ "$sells" -eq 1 ] ||
  fail "the limit leg whose answer was lost was sent again after the relogin: $sells SELLs at $limit"
[ "$(sim_count 107)" -gt "$withdrawals_before" ] ||
  fail "the stop leg's withdrawal did not reach the gateway after the relogin"
expect_sim 107 "$stop" "the stop leg's withdrawal after the relogin"
await_rules 'ORDER_Status_1=2' "the rule whose limit leg filled while its answer was lost did not end"
sells=$(sells_at "$limit")
[ "$sells" -eq 1 ] || fail "the filled limit leg was sent again after the rule ended: $sells SELLs at $limit"
# The program shows one box at a time: the catch-up's, which ties the leg found, then the rule's
# end once the withdrawal was answered.
await_new_box "$boxes" "that the limit leg $limit was found"
shoot_boxes lost-leg-found
await_new_box "$boxes $pictured" "that the stop leg $stop was withdrawn"
shoot_boxes lost-leg-settled
rules_shot fkeys-lost-leg-settled
echo "lost answer: the limit leg at $limit filled while down, sent once; stop $stop withdrawn after the relogin"

# ---- 2. Stop orders over the approval limit -----------------------------------------------------
start_sup
xdotool windowmove "$sup_main" 256 254

# A BUY of 101 HSIZ6 that SUP01 approves and that fills at the held 25000, then its OCO (rule
# <n>): the limit leg 600 above, the stop leg the wizard's 1% below, both placed.
approved_pair() {  # rule number
  local notices notice orders stops
  # The boxes left answered, the notices moved aside: the order panel free.
  shoot_boxes "before-pair-$1"
  hold_price HSIZ6 25000
  shown '^Order Done$'
  notices=${SHOWN[*]}
  orders=$(sim_count 284)
  quote_contract
  send_from_panel BUY 30000 101
  await_sim 284 "$orders" "the BUY of 101"
  decide approve "buy-$1"
  notice=$(own_notice "$notices")
  confirm_oco_wizard "$notice" 600 "approval-oco-wizard-$1"
  stops=$(sim_count 241) orders=$(sim_count 284)
  click "$confirm" $((WIDTH * 26 / 100)) $((HEIGHT * 81 / 100))  # "Yes"
  await_sim 241 "$stops" "rule $1's stop leg"
  await_sim 284 "$orders" "rule $1's limit leg"
  expect_sim 284 '"A12345","HSIZ6",12,2026,"HKFE_F",0,' "rule $1's limit leg (a SELL)"
  await_rules "ORDER_Legs_State_$1=2" "rule $1's legs not kept as placed"
}
# The price falls through rule <n>'s stop leg: the order it placed awaits approval, the trader
# told in a box; the F.Keys page pictured in <shots>/<name>.png.
fire_stop() {  # rule number, shot name
  local boxes
  boxes=$(boxes_shown)
  hold_price HSIZ6 24600
  await_new_box "$boxes" "that rule $1's stop order awaits approval"
  pause 0.5
  shoot_boxes "$2-told"
  rules_shot "$2"
  grep -q "^ORDER_Status_$1=2\$" "$rules" && fail "rule $1 ended while its stop's order awaits approval"
  return 0
}
# The supervisor's decision went for the order the stop placed, not the limit leg.
decided_stop_order() {  # tag, rule number
  local decided
  decided=$(first_field "$1")
  [ "$decided" != "$(rule_key Limit_OrderNo "$2")" ] || fail "the supervisor decided on rule $2's limit leg"
  echo "$decided"
}

approved_pair 2
limit2=$(rule_key Limit_OrderNo 2)
fire_stop 2 fkeys-stop-awaits-approval
withdrawals_before=$(sim_count 153)
decide approve stop-order "$sell_rows"
placed=$(decided_stop_order 131 2)
# Back above the stop's price: the approved order fills.
hold_price HSIZ6 25000
for _ in {1..200}; do
  [ "$(sim_count 153)" -gt "$withdrawals_before" ] && break
  pause 0.1
done
[ "$(sim_count 153)" -gt "$withdrawals_before" ] ||
  fail "the limit leg $limit2 was not withdrawn within 20 s of the approval of the stop's order $placed"
expect_sim 153 "\"body\":[$limit2," "the limit leg's withdrawal after the approval"
await_rules 'ORDER_Status_2=2' "the rule whose stop's order was approved did not end"
pause 1
shoot_boxes stop-order-approved
rules_shot fkeys-stop-order-approved
echo "approved: the stop's order $placed approved by SUP01, limit leg $limit2 withdrawn, the rule ended"

approved_pair 3
fire_stop 3 fkeys-stop-awaits-rejection
boxes=$(boxes_shown)
decide reject stop-order "$sell_rows"
placed=$(decided_stop_order 130 3)
await_new_box "$boxes" "that the stop's order $placed was rejected"
pause 0.5
shoot_boxes stop-order-rejected-told
await_rules 'ORDER_Status_3=2' "the rule whose stop's order was rejected did not end"
rules_shot fkeys-stop-order-rejected
echo "rejected: the stop's order $placed rejected by SUP01, the trader told in a box"

echo "PASS: OCO legs settled after a lost answer and an approval on $display${wm:+ under $wm} in ${SECONDS} s; screenshots in $shots"
