#!/usr/bin/env bash
# The real VEXA binary on a virtual display against the demo's peers: an order whose answer is
# lost. The simulator holds back its answers to order placing (Tag 284) for 8 s; a BUY 1 HSIZ6
# that rests goes out, and the gateway link drops ("drop") before its answer, the gateway then
# refusing connections ("refuse") until the unknown outcome has been looked at ("accept"). Its "Orders information" window
# never says "Order failed.": it says the order is not confirmed while VEXA checks with the
# server; after the relogin the recovered books hold the order, and the window closes as after a
# reply, the order listed as working. The same with a BUY that fills at once: one "Order Done"
# notice for it; each "not confirmed" text whole in its window. Nothing is sent twice. Then a
# broker restart with a fill in flight: the order ends in the done list only, never listed
# working again. Screenshots go to <shots>; bare or under a window manager.
#
#   vexa-unanswered-order.sh <bin folder> <peers script> <shots folder> [openbox|twm|xfwm4]
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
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
  local own taller high
  geometry "$1"
  high=$HEIGHT
  own=$(status_pixels "$1" "$2")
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

# A command to the simulator, once it has said that it took it (a line of its standard error,
# more of them than before): up to 10 s.
simulator() {  # the start of the line it says, the command's words...
  local said
  said=$(grep -c "^$1" "$work/sim.err" || true)
  bash "$peers" push "$work" "${@:2}"
  for _ in {1..100}; do
    [ "$(grep -c "^$1" "$work/sim.err" || true)" -gt "$said" ] && return
    pause 0.1
  done
  fail "the simulator did not take '${*:2}'"
}

simulator 'delay: Tag 284 answered 8000' delay 284 8000
# A BUY that rests, answered late: its reply (through the broker) is in time, its window closes.
orders=$(sim_count 284)
send_from_panel BUY 20000
await_sim 284 "$orders" "the first BUY"
pause 10
shown '^Orders information$'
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

# The order panel's lists: the Working list and the done list below the filter row, where local
# buy rows are pink.
working=$(main_box 330 130 669 262)
done_list=$(main_box 330 215 669 495)
buy_pink="rgb(255,192,192)"
list_counts() {  # picture: "<pink in Working> <pink in the done list>"
  import -window "$main" "$1"
  echo "$(count_colour "$1" "$working" "$buy_pink" 3) $(count_colour "$1" "$done_list" "$buy_pink" 3)"
}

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
shown '^Orders information$'
[ "${#SHOWN[@]}" -eq 1 ] || fail "${#SHOWN[@]} progress windows while the broker is down"
progress=${SHOWN[0]}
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

