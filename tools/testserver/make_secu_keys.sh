#!/bin/sh
# The soft keyboard's 62 key images for the test server: 16 x 16 two-colour
# GIFs, one per password character in code order (a-z, A-Z, 0-9), named
# 00.gif .. 61.gif. Usage: make_secu_keys.sh <convert> <font> <folder>
set -e
convert="$1"; font="$2"; out="$3"
mkdir -p "$out"
i=0
for c in a b c d e f g h i j k l m n o p q r s t u v w x y z \
         A B C D E F G H I J K L M N O P Q R S T U V W X Y Z \
         0 1 2 3 4 5 6 7 8 9; do
  name=$(printf '%02d' "$i")
  "$convert" -size 16x16 xc:white -font "$font" -pointsize 13 -fill black -gravity center \
    -annotate 0 "$c" -monochrome -colors 2 "GIF87:$out/$name.gif"
  i=$((i + 1))
done
