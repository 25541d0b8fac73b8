#!/usr/bin/env bash
# Sets everything up, builds the client and the demo game folder, and runs it.
# With no display the client runs under Xvfb: the log-in road is walked into
# the demo town as the test account 4001 (scripts/drive_road.sh), the bag and
# the equipment are opened, it plays for YX_RUN_SECONDS more (default 8) and
# a screenshot of its window is saved to build/run-screenshot.png.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/bootstrap.sh
./scripts/configure.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYX_TESTS=OFF -DYX_BENCH=ON
cmake --build build --target game
game=$PWD/build/game
# YX_DRIVER=1 draws through OpenGL (Osprix), 2 through the Direct3D-shaped
# library; unset keeps the folder's setting (0, the 2D library).
if [ -n "${YX_DRIVER:-}" ]; then
  case "$YX_DRIVER" in
    0|1|2) sed -i "s/^\([[:space:]]*driver = \)[0-9]*/\1$YX_DRIVER/" "$game/devconfig.txt" ;;
    *) echo "run.sh: YX_DRIVER must be 0, 1 or 2" >&2; exit 1 ;;
  esac
fi

server_pid=""
xvfb_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
if [ -x "$game/testserver" ]; then
  # exec: the job is the test server itself, so the cleanup stops it. The
  # town scenario shows the townspeople, wolves and drops around the player;
  # YX_SCENARIO=gm-town makes the character a game master (the console).
  (cd "$game" && exec ./testserver --scenario "${YX_SCENARIO:-town}" --http streams) >"$PWD/build/testserver.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do
    grep -q '^ports ' build/testserver.log 2>/dev/null && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
      echo "run.sh: the test server did not start (is another one running?):" >&2
      cat build/testserver.log >&2
      exit 1
    fi
    sleep 0.1
  done
fi

if [ -n "${DISPLAY:-}" ] && [ -z "${YX_FORCE_XVFB:-}" ]; then
  cd "$game" && ./yxwq "$@"
  exit $?
fi

# Headless: our own X server, a few seconds of play, a screenshot, then close.
disp=99
while [ -e /tmp/.X11-unix/X$disp ] || [ -e /tmp/.X$disp-lock ]; do disp=$((disp + 1)); done
Xvfb :$disp -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$disp ] && break; sleep 0.1; done
export DISPLAY=:$disp
# Xvfb has no sound card: keep the mixer quiet rather than probing ALSA.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# The road's driver reads this run's log: the last run's is kept beside.
[ -f "$game/client.log" ] && mv "$game/client.log" "$game/client.previous.log"
(cd "$game" && exec ./yxwq "$@") &
client=$!
# With the test server there, walk the log-in road into the demo town the way
# the whole-client test does (scripts/drive_road.sh), as the test account.
if [ -n "$server_pid" ] && command -v xdotool >/dev/null; then
  win=""
  for _ in $(seq 600); do
    win=$(xdotool search --onlyvisible --pid "$client" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.2
  done
  if [ -n "$win" ]; then
    # In the town the bag and the equipment are opened with the bar's
    # buttons, so the screenshot shows the player's items over the town.
    timeout 300 ./scripts/drive_road.sh "$win" "$game" road "${YX_ACCOUNT:-4001}" "${YX_PASSWORD:-demo}" panels ||
      echo "run.sh: the log-in road stopped early; see $game/client.log"
  fi
fi
sleep "${YX_RUN_SECONDS:-8}"
shot=$PWD/build/run-screenshot.png
# The client's own window, not the whole 1920x1080 screen around it.
win=$(xwininfo -root -tree 2>/dev/null | awk '/"YxStarwick/ {print $1; exit}')
if [ -n "$win" ]; then
  import -window "$win" "$shot" 2>/dev/null || echo "run.sh: screenshot failed"
else
  echo "run.sh: the client window was not found; screenshot of the whole screen"
  import -window root "$shot" 2>/dev/null || echo "run.sh: screenshot failed"
fi
# The first close request opens the quit question, the second one ends the client.
kill -TERM "$client" 2>/dev/null || true
sleep 1
kill -TERM "$client" 2>/dev/null || true
rc=0; wait "$client" || rc=$?
echo "run.sh: client exited with $rc; screenshot: $shot; log: $game/client.log"
