#!/usr/bin/env bash
# Plays the log-in road on a running client the way a player does: the mouse
# through real X events (xdotool), text typed as key presses. Used by the
# whole-client test between its screenshots and by run.sh to reach the town.
#
#   drive_road.sh <window id> <game folder> <step>...
#
# Steps (the demo pages' layout, 1024x768):
#   title            "进入游戏" on the title page
#   treaty           agree to the user agreement
#   login ACC PWD    account and password, then "登录"
#   zone             the first world and its first line, then "连接"
#   pick             the first world and its first line only
#   cluster N        row N of the zone page's clusters
#   net N            row N of its network types
#   world N          row N of its worlds
#   line N           row N of the chosen world's lines
#   connect          "连接"
#   actor            the first character, then "进入游戏"
#   secu PWD         the property lock's password into its box, then the
#                    dialog's "确定"
#   boxok            "确定" of the message box
#   code CODE        the sign-on picture's code, then its dialog's "确定"
#   zonecode CODE    the zone picture's code, then its box's "确定"
#   wait TEXT [SEC]  until a client.log line starts with TEXT (default 60 s)
#   rest             the mouse to a spot where it covers no widget
#   panels           in the world: the bar's "包裹" and "装备", then rest
#   road ACC PWD     all of it, waiting for each page (the agreement only
#                    when it is shown), until the map is loaded
# DISPLAY must name the client's X server. Exits 1 when a wait runs out.
set -euo pipefail

win=$1
game=$2
shift 2

pause() { sleep 0.15; }
move() {
  xdotool mousemove --window "$win" "$1" "$2"
  pause
}
click() {
  move "$1" "$2"
  xdotool mousedown 1
  pause
  xdotool mouseup 1
  pause
}
type_text() {
  xdotool type --window "$win" --delay 60 "$1"
  pause
}
# The log's lines without their time stamps.
log_texts() { sed 's/^\[[^]]*\]//' "$game/client.log" 2>/dev/null || true; }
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

step() {
  case $1 in
  title) click 512 454 ;;
  treaty) click 440 622 ;;
  login)
    # The account box may hold the name used last time.
    click 560 327
    xdotool key --window "$win" --delay 30 End
    xdotool key --window "$win" --repeat 32 --delay 20 BackSpace
    pause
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
  connect) click 584 613 ;;
  actor)
    click 512 210
    click 512 557
    ;;
  secu)
    click 438 300
    type_text "$2"
    click 450 482
    ;;
  boxok) click 452 433 ;;
  code)
    type_text "$2"
    click 512 418
    ;;
  zonecode)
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
    sleep 1
    step title
    sleep 1
    # The agreement is asked for only until it was agreed once; on the log-in
    # page its button's place is empty.
    step treaty
    sleep 1
    step login "$acc" "$pwd"
    wait_log "CmdLogin OK"
    sleep 1
    step zone
    wait_log "Login Succeeded"
    sleep 1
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
