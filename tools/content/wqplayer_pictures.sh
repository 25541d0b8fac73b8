#!/bin/sh
# The replay player's panel, drawn with ImageMagick: background 105 and shape
# 106 (373 x 89), the 23 x 20 button faces and the replay file type's icon.
# Usage: wqplayer_pictures.sh <convert> <bitmap folder> <icon file>
set -e
convert=$1
out=$2
icon=$3
mkdir -p "$out" "$(dirname "$icon")"
bmp() { "$convert" "$@"; }

# Background: a dark blue rounded panel, a reel emblem on the left, a sunken
# field for the file title and a ledge under the buttons.
bmp -size 373x89 xc:black +antialias \
    -fill '#1c2f52' -draw 'roundrectangle 0,0 372,88 14,14' \
    -fill '#2f4d80' -draw 'roundrectangle 4,4 368,84 11,11' \
    -fill '#e1c89b' -draw 'circle 44,44 44,14' \
    -fill '#2f4d80' -draw 'circle 44,44 44,36' \
    -fill '#1c2f52' -draw 'circle 44,26 44,21' -draw 'circle 44,62 44,57' \
    -draw 'circle 26,44 31,44' -draw 'circle 62,44 57,44' \
    -fill '#0d1a30' -draw 'roundrectangle 84,40 218,64 4,4' \
    -fill '#243e66' -draw 'rectangle 221,66 362,68' \
    -alpha off -type TrueColor "BMP3:$out/105.bmp"
# Shape: the panel's black rounded rectangle on white.
bmp -size 373x89 xc:white +antialias -fill black -draw 'roundrectangle 0,0 372,88 14,14' \
    -alpha off -type TrueColor "BMP3:$out/106.bmp"

# face <file> <base colour> <symbol colour> <shift> <symbol draw commands...>
face() {
    file=$1 base=$2 ink=$3 shift=$4
    shift 4
    bmp -size 23x20 xc:'#1c2f52' +antialias \
        -fill "$base" -stroke '#c8d8f0' -draw 'roundrectangle 0,0 22,19 3,3' -stroke none \
        -fill "$ink" -draw "translate $shift,$shift" "$@" \
        -alpha off -type TrueColor "BMP3:$out/$file.bmp"
}
# button <normal> <hover> <pressed> <disabled> <symbol draw commands...>
button() {
    n=$1 h=$2 p=$3 d=$4
    shift 4
    face "$n" '#3a5f9a' white 0 "$@"
    face "$h" '#5a86c8' white 0 "$@"
    face "$p" '#243e66' '#e1c89b' 1 "$@"
    face "$d" '#606060' '#a0a0a0' 0 "$@"
}
button 127 126 125 128 -draw 'rectangle 7,6 15,13'
button 114 113 112 115 -draw 'polygon 8,5 16,10 8,15'
button 131 130 129 124 -draw 'rectangle 7,5 9,14' -draw 'rectangle 13,5 15,14'
button 119 118 117 120 -draw 'polygon 5,5 11,10 5,15' -draw 'polygon 11,5 17,10 11,15'
button 123 122 121 116 -draw 'polygon 11,5 5,10 11,15' -draw 'polygon 17,5 11,10 17,15'
button 110 109 108 111 -draw 'polygon 5,7 9,7 10,9 17,9 17,15 5,15'
button 139 138 137 141 -draw 'rectangle 7,13 15,14'
button 135 134 133 132 -stroke white -strokewidth 2 -draw 'line 7,5 15,14' -draw 'line 15,5 7,14'

# The file type's icon: a red record mark on a dark disc.
"$convert" -size 32x32 xc:none -fill '#1c2f52' -draw 'circle 16,16 16,1' \
    -fill '#d02828' -draw 'circle 16,16 16,7' "ICO:$icon"
