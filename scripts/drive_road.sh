#!/usr/bin/env bash
# Plays the log-in road on a running client the way a player does: the mouse
# through real X events (xdotool), text typed as key presses. Used by the
# whole-client tests between their screenshots and by run.sh to reach the town.
#
#   drive_road.sh <window id> <game folder> <step>...
#
# Steps (the demo pages' layout, 1024x768); a step on a page first waits
# until the client has shown that page ("screen shown: <page>" in
# client.log, the last such line of this run):
#   title            "进入游戏" on the title page
#   treaty           agree to the user agreement when the title led to it
#                    (it is asked for only until it was agreed once; the
#                    log-in page comes straight after the title then)
#   login ACC PWD    account and password, then "登录" (the log-in page)
#   zone             the first world and its first line, then "连接"
#   pick             the first world and its first line only (the zone page,
#                    shown once the world list is in)
#   cluster N        row N of the zone page's clusters
#   net N            row N of its network types
#   world N          row N of its worlds
#   line N           row N of the chosen world's lines
#   connect          "连接"
#   actor            the first character, then "进入游戏" (the character page)
#   secu PWD         the property lock's password into its box, then the
#                    dialog's "确定"
#   boxok            "确定" of the message box
#   code CODE        the sign-on picture's code, then its dialog's "确定"
#   zonecode CODE    the zone picture's code, then its box's "确定"
#                    (each of these four first waits until the client shows
#                    its dialog: "window shown: <name>")
#   wait TEXT [SEC]  until a client.log line of this run starts with TEXT
#                    (default 60 s)
#   rest             the mouse to a spot where it covers no widget
#   panels           in the world: the bar's "包裹" and "装备", then rest
#   road ACC PWD     all of it, each step on its page, until the map is loaded
# The X server hands the client its input in order, so a click and the text
# typed after it need no pause between them; the only sleeps are the polls
# of the waits. DISPLAY must name the client's X server. Exits 1 when a wait
# runs out.
set -euo pipefail

win=$1
game=$2
shift 2

move() { xdotool mousemove --window "$win" "$1" "$2"; }
click() { xdotool mousemove --window "$win" "$1" "$2" mousedown 1 mouseup 1; }
type_text() { xdotool type --window "$win" --delay 60 "$1"; }
# This run's log lines (after its "Start Client") without their time stamps:
# a folder's log keeps the runs before it.
log_texts() {
  { tac "$game/client.log" 2>/dev/null || true; } | sed '/^\[[^]]*\]Start Client/q' | tac | sed 's/^\[[^]]*\]//'
}
wait_log() {
  local text=$1 seconds=${2:-60}
  local until=$((SECONDS + seconds))
  while [ $SECONDS -lt "$until" ]; do
    if log_texts | grep -qF -- "$text"; then return 0; fi
    sleep 0.2
  done
  echo "drive_road: no \"$text\" in client.log after ${seconds}s" >&2
  return 1
}
# The page the client shows now.
screen() { log_texts | sed -n 's/^screen shown: //p' | tail -n 1; }
# Waits until the client shows one of the pages; prints it.
wait_screen() {
  local until=$((SECONDS + 60)) now
  while [ $SECONDS -lt "$until" ]; do
    now=$(screen)
    for page in "$@"; do
      if [ "$now" = "$page" ]; then
        echo "$now"
        return 0
      fi
    done
    sleep 0.2
  done
  echo "drive_road: the client shows \"$(screen)\", not $*, after 60s" >&2
  return 1
}

# Whether a top-level window (a dialog, the message box) is up now: its
# last "window shown/hidden" line of this run.
window_up() {
  [ "$(log_texts | sed -n "s/^window \(shown\|hidden\): $1\$/\1/p" | tail -n 1)" = shown ]
}
# Waits until the client shows the window.
wait_window() {
  local until=$((SECONDS + 60))
  while [ $SECONDS -lt "$until" ]; do
    if window_up "$1"; then return 0; fi
    sleep 0.2
  done
  echo "drive_road: the window $1 is not shown after 60s" >&2
  return 1
}

step() {
  case $1 in
  title)
    wait_screen titleui >/dev/null
    click 512 454
    ;;
  treaty)
    if [ "$(wait_screen treaty entry)" = treaty ]; then click 440 622; fi
    ;;
  login)
    wait_screen entry >/dev/null
    # The account box may hold the name used last time.
    click 560 327
    xdotool key --window "$win" --delay 30 End
    xdotool key --window "$win" --repeat 32 --delay 20 BackSpace
    type_text "$2"
    click 560 363
    type_text "$3"
    click 448 410
    ;;
  zone)
    step pick
    step connect
    ;;
  pick)
    wait_screen zonesel >/dev/null
    click 256 315
    click 648 315
    ;;
  cluster | net | world | line)
    # The zone page's rows come with the directory's world list.
    wait_log "world list: "
    case $1 in
    cluster) click $((230 + 184 * ($2 - 1))) 187 ;;
    net) click $((230 + 184 * ($2 - 1))) 250 ;;
    world) click 256 $((315 + 30 * ($2 - 1))) ;;
    line) click 648 $((315 + 30 * ($2 - 1))) ;;
    esac
    ;;
  connect)
    wait_screen zonesel >/dev/null
    click 584 613
    ;;
  actor)
    wait_screen actorsel >/dev/null
    click 512 210
    click 512 557
    ;;
  secu)
    wait_window seculock
    click 438 300
    type_text "$2"
    click 450 482
    ;;
  boxok)
    wait_window SysMsgbox
    click 452 433
    ;;
  code)
    wait_window verifycode
    type_text "$2"
    click 512 418
    ;;
  zonecode)
    wait_window zonecode
    click 512 218
    type_text "$2"
    click 512 260
    ;;
  rest) move 1000 740 ;;
  panels)
    click 656 749
    click 744 749
    step rest
    ;;
  *)
    echo "drive_road: unknown step $1" >&2
    exit 2
    ;;
  esac
}

while [ $# -gt 0 ]; do
  case $1 in
  login)
    step login "$2" "$3"
    shift 3
    ;;
  secu | code | zonecode | cluster | net | world | line)
    step "$1" "$2"
    shift 2
    ;;
  wait)
    if [ $# -ge 3 ] && [[ $3 =~ ^[0-9]+$ ]]; then
      wait_log "$2" "$3"
      shift 3
    else
      wait_log "$2"
      shift 2
    fi
    ;;
  road)
    acc=$2 pwd=$3
    shift 3
    wait_log "GameData Init Succeeded" 120
    step title
    step treaty
    step login "$acc" "$pwd"
    step zone
    step actor
    wait_log "loadmap:" 120
    step rest
    ;;
  *)
    step "$1"
    shift
    ;;
  esac
done
