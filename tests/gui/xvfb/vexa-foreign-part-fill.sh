#!/usr/bin/env bash
# The real VEXA binary on a virtual display against the demo's peers: a foreign order whose
# answer is lost and which trades in part meanwhile. The simulator holds back its answers to
# foreign orders (Tag 285) for 4 s; a BUY 3 CLG27 that rests goes out, the gateway link drops
# before its answer and the gateway refuses connections; while it is down a counterparty takes
# 1 lot ("trade"). Once the gateway is back and the program has recovered the books, the order's
# "Orders information" window closes as after a reply (never "Not sent"), the BUY was sent once,
# and the foreign panel's Outstanding list shows the order with the 2 lots still open.
# Screenshots go to <shots>; bare or under a window manager.
#
#   vexa-foreign-part-fill.sh <bin folder> <peers script> <shots folder> [openbox|twm|xfwm4]
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"

on_main 60 14
xdotool type --delay 20 CLG27
xdotool key Return
simulator 'delay: Tag 285 answered 4000' delay 285 4000

# BUY 3 CLG27 at 45, far below the market: it rests. The account A12345 trades foreign contracts
# as F012345.
orders=$(sim_count 285)
panel_order BUY 45 3  # no deviation question for a foreign contract
confirmation=$(window '^Orders information$')
pause 0.5
geometry "$confirmation"
click "$confirmation" $((WIDTH - 137)) $((HEIGHT - 24))  # OK
await_sim 285 "$orders" "the foreign BUY"
expect_sim 285 '["F012345","CLG27",' "the foreign BUY"
pause 1
bash "$peers" push "$work" drop
bash "$peers" push "$work" refuse
# The session's first order: the simulator's first number.
simulator 'trade: 1 of order 1001' trade 1001 1

# Its window says the order is not confirmed: up to 30 s.
progress=""
for _ in {1..300}; do
  shown '^Orders information$'
  [ "${#SHOWN[@]}" -ge 1 ] && { progress=${SHOWN[0]}; break; }
  # The link's box comes first: the program's windows wait until it is answered.
  shown '^VEXA 3\.2$'
  if [ "${#SHOWN[@]}" -ge 1 ]; then
    import -window root "$shots/foreign-link-box.png"
    xdotool windowfocus --sync "${SHOWN[0]}" key Return 2>/dev/null || true
  fi
  kill -0 "$vexa" 2>/dev/null || fail "VEXA ended: $(tail -3 "$work/vexa.err")"
  pause 0.1
done
[ -n "$progress" ] || fail "no window for the foreign BUY whose answer was lost"
# The fill's "Order Done" notice (the broker stayed up) moved aside, clear of that window.
done_windows_aside 0
import -window root "$shots/foreign-not-confirmed.png"

# The gateway back: the relogin's recovery lists the order, its window closes.
logins=$(sim_count 0)
bash "$peers" push "$work" accept
for _ in {1..600}; do
  xwininfo -id "$progress" 2>/dev/null | grep -q IsViewable || break
  kill -0 "$vexa" 2>/dev/null || fail "VEXA ended: $(tail -3 "$work/vexa.err")"
  pause 0.1
done
xwininfo -id "$progress" 2>/dev/null | grep -q IsViewable &&
  fail "the foreign BUY's window stays after the relogin's recovery"
[ "$(sim_count 0)" -gt "$logins" ] || fail "no login after the drop"
[ "$(sim_count 285)" -eq $((orders + 1)) ] || fail "the foreign BUY was sent again ($(sim_count 285))"
echo "the foreign BUY traded in part while its answer was lost: its window closed; sent once"

# The link's box, when it shows again to say the link is back (it was answered while the link
# was down, so it may not), answered by Enter.
for _ in {1..100}; do
  grep -aq "the link's box says: .*is back" "$work/vexa.err" && break
  pause 0.1
done
shown '^VEXA 3\.2$'
if [ ${#SHOWN[@]} -ge 1 ]; then
  pause 0.5
  xdotool windowfocus --sync "${SHOWN[0]}" key Return
fi
for _ in {1..50}; do
  shown '^VEXA 3\.2$'
  [ ${#SHOWN[@]} -eq 0 ] && break
  pause 0.1
done

# The order panel's Foreign tab: its Outstanding list holds the order, a foreign buy row.
on_main 760 221
pause 1
import -window root "$shots/foreign-outstanding.png"
rows=$(count_colour "$shots/foreign-outstanding.png" "$(main_box 316 160 669 262)" "rgb(255,221,238)" 3)
[ "$rows" -gt 300 ] || fail "the foreign BUY is not listed outstanding ($rows row pixels)"
echo "the foreign panel lists the order outstanding ($rows row pixels)"
