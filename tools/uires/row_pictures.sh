#!/bin/sh
# Draws the list rows' and the custom widgets' pictures: the sex symbols,
# the arena list's fighting mark and strip,
# the task strip and selection, the person markers, the tree markers, the
# skill tree's arrows, the strength bars and the small heads by figure and
# hair (res/head/ROdirFH_VV.gsa, both variants), the state bar's frames and
# the big digits' picture font.
# Usage: row_pictures.sh <convert> <yxgsa> <game dir> <work dir> <font file>
set -e
convert=$1 yxgsa=$2 game=$3 work=$4 font=$5
mkdir -p "$work" "$game/res/uires/arenadlg" "$game/res/uires/common" "$game/res/uires/skilldlg" \
         "$game/res/buddy" "$game/res/head" "$game/res/effect" "$game/res/uires/family" "$game/res/uires/sysdlg" \
         "$game/res/uires/sketchmap" "$game/res/uires/magicstore"
# Frames and packs are listed as the script goes and made at its end, each
# kind in one run: a convert or yxgsa run per picture cost far more in
# start-up than in work.
frames="$work/frames.args" packs="$work/packs.txt"
rm -f "$frames" "$packs"
draw() { # out-file size draw-args...
  out=$1; shift; size=$1; shift
  printf '%s\0' "(" -size "$size" xc:none "$@" -write "PNG32:$out" +delete ")" >> "$frames"
}
pack() { # out.gsa format frame.png...
  { printf '%s' "$1"; shift; printf '\t%s' "$@"; printf '\n'; } >> "$packs"
}
# Sex symbols: frame 0 male (blue), 1 female (red).
draw "$work/sex0.png" 16x16 -fill "#3070e0" -stroke "#102040" -draw "circle 7,9 7,4" -draw "line 10,6 14,2"
draw "$work/sex1.png" 16x16 -fill "#e04070" -stroke "#401020" -draw "circle 8,6 8,1" -draw "line 8,11 8,15"
pack "$game/res/uires/arenadlg/sexlabel.gsa" 2 "$work/sex0.png" "$work/sex1.png"
# The arena list: a room's fighting mark (two crossed blades) and the strip
# under its row.
draw "$work/fighting.png" 14x14 -stroke "#f0d060" -strokewidth 2 -draw "line 2,2 11,11" -draw "line 11,2 2,11" \
     -stroke "#802010" -strokewidth 1 -draw "line 1,9 4,12" -draw "line 12,9 9,12"
pack "$game/res/uires/arenadlg/fightinglabel.gsa" 2 "$work/fighting.png"
draw "$work/arenastrip.png" 88x3 -fill "#a0885090" -draw "rectangle 0,1 87,2"
pack "$game/res/uires/arenadlg/arenaitembk.gsa" 2 "$work/arenastrip.png"
draw "$work/tiao.png" 230x20 -fill "#30405880" -stroke "#a08850" -draw "rectangle 0,0 229,19"
pack "$game/res/uires/common/tiao.gsa" 2 "$work/tiao.png"
draw "$work/itemsel.png" 230x20 -fill "#4060a0a0" -stroke "#c0d0ff" -draw "rectangle 0,0 229,19"
pack "$game/res/uires/common/itemsel.gsa" 2 "$work/itemsel.png"
# Tree markers: open, closed, a selected leaf, the selection background.
draw "$work/treeopen.png" 12x12 -fill "#e0d0a0" -draw "polygon 1,3 11,3 6,10"
draw "$work/treeclose.png" 12x12 -fill "#e0d0a0" -draw "polygon 3,1 10,6 3,11"
draw "$work/treemark.png" 12x12 -fill "#fed900" -draw "circle 6,6 6,2"
draw "$work/treesel.png" 180x18 -fill "#3050a0a0" -draw "rectangle 0,0 179,17"
for p in treeopen treeclose treemark treesel; do pack "$game/res/uires/common/$p.gsa" 2 "$work/$p.png"; done
# Person markers, on line and off line: master, male, female, messenger.
marker() { # name colour
  draw "$work/$1_on.png" 20x20 -fill "$2" -stroke "#202020" -draw "circle 10,7 10,3" -draw "rectangle 4,12 16,18"
  draw "$work/$1_off.png" 20x20 -fill "#707070" -stroke "#202020" -draw "circle 10,7 10,3" -draw "rectangle 4,12 16,18"
  pack "$game/res/buddy/$1.gsa" 2 "$work/$1_on.png" "$work/$1_off.png"
}
marker teachericon "#f0c040"
marker maleicon "#4080f0"
marker femaleicon "#f06090"
marker yxicon "#40c060"
# The skill tree's arrows.
draw "$work/up.png" 12x14 -fill "#f0e0a0" -draw "polygon 6,0 12,7 8,7 8,13 4,13 4,7 0,7"
draw "$work/down.png" 12x14 -fill "#f0e0a0" -draw "polygon 6,13 12,6 8,6 8,0 4,0 4,6 0,6"
draw "$work/right.png" 14x12 -fill "#f0e0a0" -draw "polygon 13,6 6,0 6,4 0,4 0,8 6,8 6,12"
draw "$work/left.png" 14x12 -fill "#f0e0a0" -draw "polygon 0,6 7,0 7,4 13,4 13,8 7,8 7,12"
for d in up down right left; do pack "$game/res/uires/skilldlg/arrow$d.gsa" 2 "$work/$d.png"; done
# Strength and skill bars of the main screen.
draw "$work/naili.png" 10x40 -fill "#e0a030" -stroke "#402000" -draw "rectangle 0,0 9,39"
draw "$work/lianli.png" 40x10 -fill "#30a0e0" -stroke "#002040" -draw "rectangle 0,0 39,9"
pack "$game/res/effect/naili.gsa" 2 "$work/naili.png"
pack "$game/res/effect/lianli.gsa" 2 "$work/lianli.png"
# Small heads: the face by figure 1..8, the hair's colour by style 1..8.
skins="#f0d0b0 #e8c8a0 #f8dcc0 #d8b890 #f0c8a8 #e0c0a0 #f8e0c8 #d0a880"
hairs="#202020 #604020 #a06030 #d0b060 #802020 #404080 #e0e0e0 #208040"
f=1
for skin in $skins; do
  h=1
  for hair in $hairs; do
    draw "$work/head$f$h.png" 40x40 -fill "$skin" -stroke "#402010" -draw "circle 20,22 20,8" \
         -fill "$hair" -stroke none -draw "ellipse 20,12 14,8 180,360" -fill "#202020" \
         -draw "circle 15,22 15,24" -draw "circle 25,22 25,24"
    for v in 01 51; do pack "$game/res/head/ROdir0$f${h}_$v.gsa" 2 "$work/head$f$h.png"; done
    h=$((h + 1))
  done
  f=$((f + 1))
done
# The state bar's frames: buffs, debuffs, enhancements.
draw "$work/goodexcept.png" 36x36 -fill none -stroke "#40c060" -strokewidth 2 -draw "rectangle 1,1 34,34"
draw "$work/badexcept.png" 36x36 -fill none -stroke "#d04040" -strokewidth 2 -draw "rectangle 1,1 34,34"
draw "$work/newgoodexcept.png" 36x36 -fill none -stroke "#4080e0" -strokewidth 2 -draw "rectangle 1,1 34,34"
pack "$game/res/effect/goodexceptbox.gsa" 2 "$work/goodexcept.png"
pack "$game/res/effect/badexceptbox.gsa" 2 "$work/badexcept.png"
pack "$game/res/effect/newgoodexceptbox.gsa" 2 "$work/newgoodexcept.png"
# The family lists: the row line, the relation icons (ally, hostile, none),
# the member row's background and the position flags (successor while
# chosen, successor, leader).
draw "$work/rowline.png" 110x2 -fill "#a08850" -draw "rectangle 0,0 109,1"
pack "$game/res/uires/family/rowline.gsa" 2 "$work/rowline.png"
draw "$work/rel0.png" 18x18 -fill "#40c060" -stroke "#103010" -draw "circle 9,9 9,2"
draw "$work/rel1.png" 18x18 -fill "#d04040" -stroke "#301010" -draw "circle 9,9 9,2"
draw "$work/rel2.png" 18x18 -fill "#808080" -stroke "#202020" -draw "circle 9,9 9,2"
pack "$game/res/uires/family/relation.gsa" 2 "$work/rel0.png" "$work/rel1.png" "$work/rel2.png"
draw "$work/detailbk.png" 450x2 -fill "#60506080" -draw "rectangle 0,0 449,1"
pack "$game/res/uires/family/detailitembk.gsa" 2 "$work/detailbk.png"
draw "$work/flag0.png" 14x14 -fill "#80c0f0" -stroke "#203040" -draw "polygon 2,1 12,4 2,8" -draw "line 2,1 2,13"
draw "$work/flag1.png" 14x14 -fill "#40a0f0" -stroke "#203040" -draw "polygon 2,1 12,4 2,8" -draw "line 2,1 2,13"
draw "$work/flag2.png" 14x14 -fill "#f0c040" -stroke "#403010" -draw "polygon 2,1 12,4 2,8" -draw "line 2,1 2,13"
pack "$game/res/uires/family/fmposflag.gsa" 2 "$work/flag0.png" "$work/flag1.png" "$work/flag2.png"
# The quiz option under the pointer, the sketch map's gate, the wardrobe's
# locked slot and the mount slot's frame.
draw "$work/selbk.png" 232x18 -fill "#4060a080" -draw "rectangle 0,0 231,17"
pack "$game/res/uires/sysdlg/selbk.gsa" 2 "$work/selbk.png"
draw "$work/gate.png" 12x12 -fill "#f0e040" -stroke "#403000" -draw "rectangle 1,1 10,10"
pack "$game/res/uires/sketchmap/gate.gsa" 2 "$work/gate.png"
draw "$work/lock.png" 24x24 -fill "#a0a0a0" -stroke "#303030" -draw "rectangle 5,10 19,21" -fill none \
     -draw "arc 7,3 17,15 180,360"
pack "$game/res/uires/magicstore/lock.gsa" 2 "$work/lock.png"
draw "$work/skillbtn.png" 40x40 -fill none -stroke "#e0c080" -strokewidth 2 -draw "rectangle 1,1 38,38"
pack "$game/res/effect/skillbtn.gsa" 2 "$work/skillbtn.png"
# The big digits' picture font: frame i is the glyph of the byte 32 + i, from
# the space to '9' (the punctuation before the digits comes with them), gold
# on a dark shadow in 12 x 24 cells, for labels of text size 24.
set --
code=32
while [ $code -le 57 ]; do
  ch=$(printf "\\$(printf %o $code)")
  text=$ch
  [ "$ch" = "%" ] && text=%%  # convert reads a lone % as an escape
  draw "$work/numfont$code.png" 12x24 -font "$font" -pointsize 21 -gravity center -fill "#402000" -annotate +1+1 "$text" \
       -fill "#ffd040" -stroke "#ffd040" -strokewidth 0.4 -annotate +0+0 "$text"
  set -- "$@" "$work/numfont$code.png"
  code=$((code + 1))
done
pack "$game/res/uires/common/numfont.gsa" 2 "$@"
# -x: the frames must reach convert in one run (settings stay within their
# frame's parentheses, and a split would cut a frame).
xargs -0 -x -s 1000000 sh -c '"$0" -respect-parentheses "$@" xc:none null:' "$convert" < "$frames"
"$yxgsa" packs "$packs"
touch "$work/done"
