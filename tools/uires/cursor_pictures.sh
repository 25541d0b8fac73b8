#!/bin/sh
# Draws the mouse cursors the interface and the world choose by name, each
# 32 x 32 with its hot spot (the point of the picture, given beside its
# name in uires.lua):
# - over the world: a sword to attack a target of higher (red), the same
#   (yellow) or lower (green) level, its aim arrow while a skill is held
#   ready (the second frame, the arrow's colours turned, is shown while the
#   button is down), a sack over a drop, a speech bubble over someone to
#   talk to, a hook over fishing water, a pick over a mine, a broom while
#   cleaning and a barred circle over a cell nobody may enter;
# - over the interface: a hand over a link, two-headed arrows over the edges
#   that resize, and a box at the arrow while an item is dragged.
# The yellow aim arrow (PreAttackM.gsa) is drawn with the pick-mode cursors.
# Usage: cursor_pictures.sh <convert> <yxgsa> <cursor dir> <work dir>
set -e
convert=$1 yxgsa=$2 out=$3 work=$4
mkdir -p "$work" "$out"
# Frames and packs are listed as the script goes and made at its end, each
# kind in one run: a convert or yxgsa run per picture cost far more in
# start-up than in work.
frames="$work/frames.args" packs="$work/packs.txt"
rm -f "$frames" "$packs"
draw() { # out-file draw-args...
  png=$1; shift
  printf '%s\0' "(" -size 32x32 xc:none "$@" -write "PNG32:$png" +delete ")" >> "$frames"
}
pack() { # name frame.png...
  name=$1; shift
  { printf '%s\t2' "$out/$name.gsa"; printf '\t%s' "$@"; printf '\n'; } >> "$packs"
}
# A small arrow with its point at (1, 1), for the cursors that add a sign.
arrow="polygon 1,1 1,17 5,13 8,20 11,19 8,12 13,12"

# The sword, point at (1, 1); its guard and pommel tell the target's level.
sword() { # name colour
  draw "$work/$1.png" -stroke black -strokewidth 1 -fill "#e4ecf4" -draw "polygon 1,1 6,2 20,16 16,20 2,6" \
       -fill "$2" -draw "polygon 13,22 22,13 25,16 16,25" -fill "#7a4a20" -draw "polygon 19,21 21,19 27,25 25,27" \
       -fill "$2" -draw "circle 27,27 27,30"
  pack "$1" "$work/$1.png"
}
sword AttackH "#e03030"
sword AttackM "#f0d040"
sword AttackL "#40c040"
# The aim arrows of the higher and lower targets, as the yellow one is drawn.
aim() { # name colour
  # The second frame is the first with its colours turned.
  draw "$work/${1}1.png" -fill "$2" -stroke black -strokewidth 1 -draw "polygon 2,2 22,10 14,14 10,22" \
       -write "PNG32:$work/${1}0.png" -channel RGB -negate +channel
  pack "$1" "$work/${1}0.png" "$work/${1}1.png"
}
aim PreAttackH "#e03030"
aim PreAttackL "#40c040"
# A drop: a tied sack beside the arrow.
draw "$work/Fetch.png" -stroke black -strokewidth 1 -fill white -draw "$arrow" \
     -fill "#c89040" -draw "ellipse 22,23 8,7 0,360" -draw "polygon 18,16 26,16 24,13 20,13" \
     -stroke "#6a3a10" -draw "line 18,16 26,16"
pack Fetch "$work/Fetch.png"
# Someone to talk to: a speech bubble with three dots.
draw "$work/Chat.png" -stroke black -strokewidth 1 -fill white -draw "$arrow" \
     -draw "roundrectangle 12,11 30,24 4,4" -draw "polygon 15,23 20,23 14,29" \
     -stroke none -fill "#304060" -draw "rectangle 16,17 17,18" -draw "rectangle 20,17 21,18" -draw "rectangle 24,17 25,18"
pack Chat "$work/Chat.png"
# Fishing water: a hook on its line, its point at (4, 11). The bend is
# drawn as short lines: a thick stroked curve here filled its inside too.
set --
prev=""
for p in 18,1 18,22 17,25 15,27 11,28 7,27 5,25 4,22 4,15; do
  [ -n "$prev" ] && set -- "$@" -draw "line $prev $p"
  prev=$p
done
draw "$work/Fish.png" -fill none -stroke "#102030" -strokewidth 3 "$@" -stroke "#d8e4f0" -strokewidth 1 "$@" \
     -fill "#d8e4f0" -stroke "#102030" -draw "polygon 4,11 1,17 7,17"
pack Fish "$work/Fish.png"
# A mine: a pick, the point of its head at (1, 7).
draw "$work/Mine.png" -stroke black -strokewidth 1 -fill "#8a5a2a" -draw "polygon 13,7 17,6 30,28 27,30" \
     -fill "#a8b0b8" -draw "polygon 1,7 9,2 17,1 25,3 30,9 22,7 15,7 8,8"
pack Mine "$work/Mine.png"
# Cleaning: a broom, the tip of its straw at (3, 28).
draw "$work/Clean.png" -stroke black -strokewidth 1 -fill "#8a5a2a" -draw "polygon 27,1 30,3 15,18 12,16" \
     -fill "#e0c060" -draw "polygon 10,14 18,22 12,28 3,28 3,21" \
     -stroke "#9a7020" -draw "line 13,19 6,27" -draw "line 15,21 9,28" -draw "line 11,17 4,24"
pack Clean "$work/Clean.png"
# A cell nobody may enter: a red circle barred, hot spot at its middle.
draw "$work/Forbid.png" -fill none -stroke black -strokewidth 5 -draw "circle 12,12 12,2" -draw "line 5,5 19,19" \
     -stroke "#e02020" -strokewidth 3 -draw "circle 12,12 12,2" -draw "line 5,5 19,19"
pack Forbid "$work/Forbid.png"
# A link: a hand whose forefinger points at (7, 1).
draw "$work/LinkCursor.png" -stroke black -strokewidth 1 -fill white \
     -draw "roundrectangle 3,12 20,27 4,4" -draw "roundrectangle 5,1 10,17 2,2" -draw "roundrectangle 10,9 14,16 2,2" \
     -draw "roundrectangle 14,10 18,17 2,2" -draw "roundrectangle 0,14 5,22 2,2"
pack LinkCursor "$work/LinkCursor.png"
# The edges that resize: left or right (Horizon), top or bottom (Vertical).
draw "$work/Horizon.png" -fill white -stroke black -strokewidth 1 \
     -draw "polygon 1,8 7,2 7,6 17,6 17,2 23,8 17,14 17,10 7,10 7,14"
pack Horizon "$work/Horizon.png"
draw "$work/Vertical.png" -fill white -stroke black -strokewidth 1 \
     -draw "polygon 8,1 14,7 10,7 10,17 14,17 8,23 2,17 6,17 6,7 2,7"
pack Vertical "$work/Vertical.png"
# An item in hand: a blue arrow carrying a box.
draw "$work/DragCursor.png" -stroke black -strokewidth 1 -fill "#a0d0ff" -draw "$arrow" \
     -fill "#b07838" -draw "rectangle 14,14 27,27" -stroke "#6a3a10" -draw "line 14,20 27,20" -draw "line 20,14 20,27"
pack DragCursor "$work/DragCursor.png"

# -x: the frames must reach convert in one run (settings stay within their
# frame's parentheses, and a split would cut a frame).
xargs -0 -x -s 1000000 sh -c '"$0" -respect-parentheses "$@" xc:none null:' "$convert" < "$frames"
"$yxgsa" packs "$packs"
touch "$work/done"
