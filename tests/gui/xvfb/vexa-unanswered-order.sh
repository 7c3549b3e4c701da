#!/usr/bin/env bash
# The real VEXA binary on a virtual display against the demo's peers: an order whose answer is
# lost. The simulator holds back its answers to order placing (Tag 284) for 8 s; a BUY 1 HSIZ6
# that rests goes out, and the gateway link drops ("drop") before its answer, the gateway then
# refusing connections ("refuse") until the unknown outcome has been looked at ("accept"). Its "Orders information" window
# never says "Order failed.": it says the order is not confirmed while VEXA checks with the
# server; after the relogin the recovered books hold the order, and the window closes as after a
# reply, the order listed as working. The same with a BUY that fills at once: one "Order Done"
# notice for it; each "not confirmed" text whole in its window. Nothing is sent twice. A
# look-alike entered at the gateway during the outage leaves the window open. Then a broker
# restart with a fill in flight: the order ends in the done list only, never listed working
# again. Then amends whose cancel's answer is lost: with the link (the new price goes once after
# the relogin), with the link up (it goes once), and a refused cancel (told; nothing placed).
# Screenshots go to <shots>; bare or under a window manager.
#
#   vexa-unanswered-order.sh <bin folder> <peers script> <shots folder> [openbox|twm|xfwm4]
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
# A call gives up after 10 s (the library's own limit is 30 s): an amend's cancel answered 11 s
# late is lost with the link up, at less cost; the BUYs answered 8 s late are still in time.
before_vexa() { printf '[Client]\nAnswerWaitMs=10000\n' >>"$work/config/VEXA.ini"; }
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"

# The status line's colour (0x330080 as 0x00BBGGRR): a long text (the unknown outcome's, over
# several lines) paints far more of it than a one-line one ("Order failed.", "Continue ?").
status_colour="rgb(128,0,51)"
status_pixels() {  # window, shot name
  import -window "$1" "$shots/$2.png"
  geometry "$1"
  count_colour "$shots/$2.png" "${WIDTH}x${HEIGHT}+0+0" "$status_colour" 10
}

# The BUY's "Orders information" window, once its outcome is known to be unknown: up to 30 s.
# Its window is made when the outcome is known: after the 8 s the answer is held, not before.
await_unanswered_window() {  # shot name, status pixels of a one-line text
  local id pixels=0
  for _ in {1..300}; do
    # The link's box, open from the drop: the window opens once it is answered (no window opens
    # over a box).
    shown '^VEXA 3\.2$'
    [ ${#SHOWN[@]} -eq 0 ] || xdotool windowfocus --sync "${SHOWN[0]}" key Return 2>/dev/null || true
    shown '^Orders information$'
    if [ "${#SHOWN[@]}" -ge 1 ]; then
      id=${SHOWN[0]}
      pause 0.5
      pixels=$(status_pixels "$id" "$1")
      if [ "$pixels" -gt "$2" ]; then
        progress=$id
        pause 1
        import -window root "$shots/$1-screen.png"
        return 0
      fi
    fi
    kill -0 "$vexa" 2>/dev/null || fail "VEXA ended: $(tail -3 "$work/vexa.err")"
    pause 0.1
  done
  fail "no window says the order is not confirmed ($pixels status pixels, one line: $2)"
}
# The link's box (titled with the product), answered by its OK once it says the link is back.
link_box_back() {  # shot name
  local box
  for _ in {1..50}; do
    shown '^VEXA 3\.2$'
    [ ${#SHOWN[@]} -gt 0 ] && break
    pause 0.1
  done
  # Answered while the link was down (its box first): none again once the link is back.
  [ ${#SHOWN[@]} -gt 0 ] || return 0
  box=${SHOWN[0]}
  for _ in {1..100}; do
    grep -aq "the link's box says: .*is back" "$work/vexa.err" && break
    pause 0.1
  done
  pause 0.5
  import -window "$box" "$shots/$1.png"
  # Its OK by Enter, again if a busy machine let the key reach the box before its focus did; the
  # box may have closed just after the last look (the key came late) or been shown anew.
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
    for _ in {1..50}; do
      shown '^VEXA 3\.2$'
      [ ${#SHOWN[@]} -eq 0 ] && return 0
      pause 0.1
    done
    box=${SHOWN[0]}
  done
  fail "the link's box did not close"
}
# The link dropped; the gateway then refuses connections until "accept", so that the unknown
# outcome stands until the test lets the program log in again.
drop_link() {
  bash "$peers" push "$work" drop
  bash "$peers" push "$work" refuse
}
await_closed() {  # window, what
  for _ in {1..600}; do
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
    kill -0 "$vexa" 2>/dev/null || fail "VEXA ended: $(tail -3 "$work/vexa.err")"
    pause 0.1
  done
  fail "$2"
}

# A window's status text whole: made 300 pixels taller (its width, and so its lines, kept), the
# window shows no more of the status colour than at its own size, as it would were the text cut
# off at an edge of its place.
text_whole() {  # window, shot name
  local own=0 taller high
  # The link's box can come after the window on a loaded machine: while it is open the window
  # waits hidden (nothing the program opens stands over a box), so it is answered first.
  for _ in {1..100}; do
    shown '^VEXA 3\.2$'
    [ ${#SHOWN[@]} -eq 0 ] || xdotool windowfocus --sync "${SHOWN[0]}" key Return 2>/dev/null || true
    if xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; then
      own=$(status_pixels "$1" "$2")
      [ "$own" -gt 0 ] && break
    fi
    pause 0.1
  done
  [ "$own" -gt 0 ] || fail "the window of '$2' does not show its text"
  geometry "$1"
  high=$HEIGHT
  xdotool windowsize "$1" "$WIDTH" $((high + 300))
  for _ in {1..50}; do
    geometry "$1"
    [ "$HEIGHT" -gt "$high" ] && break
    pause 0.1
  done
  [ "$HEIGHT" -gt "$high" ] || fail "the window of '$2' cannot be made taller"
  pause 0.5
  taller=$(status_pixels "$1" "$2-taller")
  [ "$taller" -le $((own + own / 50)) ] ||
    fail "the text of '$2' is cut off in its window ($own status pixels, $taller in a taller one)"
  echo "'$2': the text whole in its window ($own status pixels, $taller in a taller one)"
}

on_main 60 14
xdotool type --delay 20 HSIZ6
xdotool key Return

# A BUY sent as the panel sends it; the confirmation's one-line status ("Continue ?") measured
# before its OK, in <one_line>.
send_measured() {  # price
  local confirmation
  ask_from_panel BUY "$1"
  confirmation=$(window '^Orders information$')
  pause 0.5
  one_line=$(status_pixels "$confirmation" confirmation)
  geometry "$confirmation"
  click "$confirmation" $((WIDTH - 137)) $((HEIGHT - 24))  # OK
}

# The order panel's lists: the Working list and the done list below the filter row, where local
# buy rows are pink.
working=$(main_box 330 130 669 262)
done_list=$(main_box 330 215 669 495)
buy_pink="rgb(255,192,192)"
list_counts() {  # picture: "<pink in Working> <pink in the done list>"
  import -window "$main" "$1"
  echo "$(count_colour "$1" "$working" "$buy_pink" 3) $(count_colour "$1" "$done_list" "$buy_pink" 3)"
}

simulator 'delay: Tag 284 answered 8000' delay 284 8000
# A BUY that rests, answered late: its reply (through the broker) is in time, its window closes.
orders=$(sim_count 284)
send_from_panel BUY 20000
await_sim 284 "$orders" "the first BUY"
for _ in {1..200}; do
  shown '^Orders information$'
  [ "${#SHOWN[@]}" -eq 0 ] && break
  pause 0.1
done
[ "${#SHOWN[@]}" -eq 0 ] || fail "the BUY answered late keeps a window"
echo "a BUY answered late: its window closed"

# Again, a look-alike of that first BUY: the link drops before its answer.
orders=$(sim_count 284)
reinputs=$(sim_count 259)
logins=$(sim_count 0)
send_measured 20000
await_sim 284 "$orders" "the BUY"
pause 1
drop_link
await_unanswered_window unanswered-not-confirmed $((one_line * 2))
text_whole "$progress" unanswered-not-confirmed
echo "the link dropped before the answer: the window says the order is not confirmed"
# A look-alike entered at the gateway during the outage (the simulator's one resting BUY 1 by
# DEMO01, at 1): its reply comes through the broker and is listed in Working, and the window
# stays; only the relogin's books settle it.
xdotool windowmove "$progress" 1040 600
read -r listed _ < <(list_counts "$work/before-look-alike.png")
bash "$peers" push "$work" "burst A12345 HSIZ6 1 10 DEMO01"
await_colour "$main" "$shots/look-alike-listed.png" "$working" "$buy_pink" 3 -gt $((listed + 1000)) ||
  fail "the look-alike entered during the outage is not listed ($listed, then $count pink pixels)"
for _ in {1..10}; do
  xwininfo -id "$progress" 2>/dev/null | grep -q IsViewable ||
    fail "a look-alike's reply closed the window of the BUY not confirmed"
  pause 0.1
done
import -window root "$shots/look-alike-window-stays.png"
echo "a look-alike's reply during the outage: the window of the BUY not confirmed stays"
# Logged in again and the books recovered: the window closes.
bash "$peers" push "$work" accept
await_closed "$progress" "the window stays after the relogin's recovery"
[ "$(sim_count 0)" -gt "$logins" ] || fail "no login after the drop"
pause 2
import -window root "$shots/unanswered-after-relogin.png"
shown '^Orders information$'
[ "${#SHOWN[@]}" -eq 0 ] || fail "an order window is still open after the relogin"
[ "$(sim_count 284)" -eq $((orders + 1)) ] || fail "the BUY was sent again ($(sim_count 284))"
[ "$(sim_count 259)" -eq "$reinputs" ] || fail "the BUY was re-input"
echo "after the relogin the server's books hold the order: the window closed; sent once"
link_box_back link-back-box

# A BUY that fills at once, its answer lost the same way: one "Order Done" notice.
shown '^Order Done$'
notices=${#SHOWN[@]}
orders=$(sim_count 284)
logins=$(sim_count 0)
send_measured 30000
await_sim 284 "$orders" "the filled BUY"
pause 1
drop_link
await_unanswered_window filled-not-confirmed $((one_line * 2))
text_whole "$progress" filled-not-confirmed
bash "$peers" push "$work" accept
await_closed "$progress" "the filled BUY's window stays after the relogin's recovery"
[ "$(sim_count 0)" -gt "$logins" ] || fail "no login after the second drop"
pause 3
import -window root "$shots/filled-after-relogin.png"
link_box_back link-back-again-box
shown '^Order Done$'
[ "${#SHOWN[@]}" -eq $((notices + 1)) ] ||
  fail "$((${#SHOWN[@]} - notices)) Order Done notices for the one fill"
[ "$(sim_count 284)" -eq $((orders + 1)) ] || fail "the filled BUY was sent again"
echo "the filled BUY: its window closed after the relogin, one Order Done notice, sent once"

# A broker restart with a fill in flight: the broker stopped, a BUY that fills at once is
# answered by the gateway, whose order replies (working, then filled) wait for the broker. The
# broker back, the program recovers the books: its window closes and one "Order Done" comes;
# then the gateway's queued replies come, older than the books (a redelivery after the restart). The order stays in the done list
# only: Working never lists it again, polled well past the redelivery (the gateway's client
# tries the broker again within 8 s).
simulator 'delay: Tag 284 answered 0' delay 284 0
read -r listed_before done_before < <(list_counts "$shots/restart-before.png")
shown '^Order Done$'
notices=" ${SHOWN[*]} "
broker="$(cd "$(dirname "$peers")/.." && pwd)/qmx/vexa-broker.sh"
bash "$broker" stop "$work/broker"
orders=$(sim_count 284)
send_from_panel BUY 30000
await_sim 284 "$orders" "the BUY while the broker is down"
# Its window comes with the answer the gateway gave, which a loaded machine may draw later.
progress=$(window '^Orders information$')
shown '^Orders information$'
[ "${#SHOWN[@]}" -eq 1 ] || fail "${#SHOWN[@]} progress windows while the broker is down"
# The gateway held still (SIGSTOP) while the broker comes back, until the program has subscribed
# to its order replies again: its queued replies then come after the program's recovery, as
# when the program's client reconnects first (left to the two clients' back-offs, either may).
read -r sim_pid <"$work/sim.pid"
subscribed() { grep -c 'DEMO01.* 1 \\RealTime\\FUTADVNET\\AE01$' "$work/broker/mosquitto.log" || true; }
subscriptions=$(subscribed)
kill -STOP "$sim_pid"
bash "$peers" restart-broker "$work" || { kill -CONT "$sim_pid"; fail "the broker did not restart"; }
for _ in {1..300}; do
  [ "$(subscribed)" -gt "$subscriptions" ] && break
  pause 0.1
done
kill -CONT "$sim_pid"
[ "$(subscribed)" -gt "$subscriptions" ] || fail "the program did not subscribe again after the broker restart"
await_closed "$progress" "the BUY's window stays 60 s after the broker came back"
done_id=""
for _ in {1..100}; do
  shown '^Order Done$'
  for id in "${SHOWN[@]}"; do [[ "$notices" == *" $id "* ]] || done_id=$id; done
  [ -n "$done_id" ] && break
  pause 0.1
done
[ -n "$done_id" ] || fail "no Order Done notice for the fill the broker held"
import -window root "$shots/restart-done.png"
done_windows_aside "$(($(wc -w <<<"$notices")))"
end=$((SECONDS + 15))
while [ "$SECONDS" -lt "$end" ]; do
  read -r listed done_pink < <(list_counts "$shots/restart-after.png")
  [ "$listed" -le $((listed_before + 300)) ] ||
    fail "the filled BUY is listed in Working again after the broker restart ($listed_before, then $listed pink pixels)"
  pause 0.5
done
[ "$done_pink" -gt $((done_before + 1000)) ] ||
  fail "the filled BUY is not in the done list ($done_before, then $done_pink pink pixels)"
[ "$(sim_count 284)" -eq $((orders + 1)) ] || fail "the BUY was sent again after the broker restart"
echo "broker restart with a fill in flight: the order in the done list only, 15 s on"


# Amends whose cancel's answer is lost or refused, each of a BUY 1 that rests, answered at once:
# the Working list's first row (the newest order) double-clicked opens "Change Order", the new
# price typed and its Change pressed; the cancel reaches the gateway.
rest_buy() {  # price
  local orders
  orders=$(sim_count 284)
  send_from_panel BUY "$1"
  await_sim 284 "$orders" "the BUY at $1"
  for _ in {1..100}; do
    shown '^Orders information$'
    [ "${#SHOWN[@]}" -eq 0 ] && return
    pause 0.1
  done
  fail "the BUY at $1 keeps its window"
}
amend_change() {  # the window's Change; waits for the cancel at the gateway
  local cancels
  cancels=$(sim_count 153)
  geometry "$amend"
  click "$amend" $((WIDTH * 50 / 274)) $((HEIGHT * 294 / 316))  # Change, the left button
  await_sim 153 "$cancels" "the amend's cancel"
}
# The amend's new price at the gateway (up to 30 s), at <price>, then the boxes shown meanwhile
# pictured and answered, and the new price sent only once.
await_new_price() {  # price, shot name, when
  for _ in {1..300}; do
    [ "$(sim_count 259)" -gt "$reinputs" ] && break
    pause 0.1
  done
  [ "$(sim_count 259)" -gt "$reinputs" ] || fail "the amend's new price did not go $3"
  expect_sim 259 "\"A12345\",\"HSIZ6\",12,2026,\"HKFE_F\",1,$1.0,1," "the amend's new price"
  answer_boxes "$2"
  [ "$(sim_count 259)" -eq $((reinputs + 1)) ] ||
    fail "the amend's new price went $(($(sim_count 259) - reinputs)) times"
}
# The gateway's link (its "conn") of the newest request of a Tag.
sim_link() { sim_last "$1" | grep -oE '"conn":[0-9]+'; }
# Each box titled with the product, pictured in <shots>/<name>-<n>.png and answered by its OK
# (Enter), until none has been shown for 1 s (the next queued box opens as one closes): up to 20 s.
answer_boxes() {  # shot name
  local n=0 box quiet=0
  for _ in {1..200}; do
    shown '^VEXA 3\.2$'
    if [ "${#SHOWN[@]}" -eq 0 ]; then
      quiet=$((quiet + 1))
      [ "$n" -gt 0 ] && [ "$quiet" -ge 10 ] && return 0
    else
      quiet=0
      box=${SHOWN[0]}
      n=$((n + 1))
      pause 0.5
      import -window root "$shots/$1-$n.png"
      xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
      for _ in {1..30}; do
        xwininfo -id "$box" 2>/dev/null | grep -q IsViewable || break
        pause 0.1
      done
    fi
    pause 0.1
  done
  [ "$n" -gt 0 ] || fail "no box for '$1'"
}

# The cancel reaches the gateway and withdraws the order; the link drops before its answer
# (held 8 s). The new price waits for the link: it goes once the program has logged in again,
# on the new link, at the price typed, once.
simulator 'delay: Tag 153 answered 8000' delay 153 8000
rest_buy 21000
reinputs=$(sim_count 259)
logins=$(sim_count 0)
amend_window 21001
amend_change
drop_link
link=$(sim_link 153)
window '^VEXA 3\.2$' >/dev/null  # the link's box, or the one of the unknown answer
pause 0.5
import -window root "$shots/amend-link-lost.png"
bash "$peers" push "$work" accept
await_new_price 21001 amend-link-lost-box "after the relogin"
[ "$(sim_count 0)" -gt "$logins" ] || fail "no login after the amend's drop"
[ "$(sim_link 259)" != "$link" ] || fail "the new price went on the link that dropped"
import -window root "$shots/amend-after-relogin.png"
echo "an amend whose cancel's answer was lost with the link: its new price went once after the relogin"

# The cancel's answer 11 s late with the link up: the call gives up after 10 s, the order's
# withdrawal by that cancel already heard; the new price goes once the books were read again (the
# recovery the unknown answer starts), once.
simulator 'delay: Tag 153 answered 11000' delay 153 11000
rest_buy 22000
reinputs=$(sim_count 259)
amend_window 22001
amend_change
link=$(sim_link 153)
await_new_price 22001 amend-timed-out-box "after its cancel's call gave up"
[ "$(sim_link 259)" = "$link" ] || fail "the link dropped meanwhile"
import -window root "$shots/amend-timed-out.png"
echo "an amend whose cancel's call gave up with the link up: its new price went once"

# A refused cancel: the order fills at the gateway while its reply waits in the broker (held
# still, SIGSTOP), the amend window open on it; Change's cancel is refused (nothing open to
# withdraw). The trader is told the amend did not go, and nothing is placed, also once the fill
# comes.
simulator 'delay: Tag 153 answered 0' delay 153 0
rest_buy 25000
reinputs=$(sim_count 259)
amend_window 25001
read -r broker_pid <"$work/broker/mosquitto.pid"
kill -STOP "$broker_pid"
hold_price HSIZ6 24990
shown '^Order Done$'
notices=${#SHOWN[@]}
amend_change
refused=""
for _ in {1..100}; do
  shown '^VEXA 3\.2$'
  [ "${#SHOWN[@]}" -gt 0 ] && { refused=${SHOWN[0]}; break; }
  pause 0.1
done
kill -CONT "$broker_pid"
[ -n "$refused" ] || fail "no box says the amend did not go"
answer_boxes amend-refused-box
simulator "hold: HSIZ6 moves" hold HSIZ6
for _ in {1..100}; do
  shown '^Order Done$'
  [ "${#SHOWN[@]}" -gt "$notices" ] && break
  pause 0.1
done
[ "${#SHOWN[@]}" -gt "$notices" ] || fail "no Order Done notice for the fill the broker held"
import -window root "$shots/amend-refused-filled.png"
[ "$(sim_count 259)" -eq "$reinputs" ] || fail "the refused amend's new price was placed"
echo "an amend whose cancel was refused: told, nothing placed, the fill listed"
echo "PASS: lost answers settled by the books under ${wm:-no window manager} on $display in ${SECONDS} s; screenshots in $shots"
