#!/usr/bin/env python3
"""Draw the pictures of the game-drawn widgets with ImageMagick and pack them
with yxgsa: the dialog heads by figure and hair (res/head/DThedFH_VV.gsa, both
variants), the race portraits and name plates of the new-character panel, the pet pictures and icons (the default ones and the demo's wolf
body, avatar 7), the radio's equalizer bar, the head's three bars, and the
arena map's sketch and small picture (map 118), and the demo town's sketch
(map 1, what the settings' 地图 shows over the town). Everything is drawn from shapes (no fonts), so the
pictures are the same on every machine.

usage: widget_pictures.py YXGSA CONVERT WORK_DIR GAME_DIR
"""
import os
import sys

from gsa_painter import Painter


def draw(fill, stroke, shape):
    return ["-fill", fill, "-stroke", stroke, "-strokewidth", "1", "-draw", shape]


# The same skins and hair colours as the small heads of the list rows
# (tools/uires/row_pictures.sh), so a face and its small head agree.
SKINS = ["#f0d0b0", "#e8c8a0", "#f8dcc0", "#d8b890", "#f0c8a8", "#e0c0a0", "#f8e0c8", "#d0a880"]
HAIRS = ["#202020", "#604020", "#a06030", "#d0b060", "#802020", "#404080", "#e0e0e0", "#208040"]


def dialog_head(p, skin, hair, figure):
    """A 64x80 head and shoulders: the shoulders' cloth by figure."""
    cloth = ["#4060a0", "#a04040", "#40a060", "#a08040", "#6040a0", "#40a0a0", "#a06080", "#808080"][figure]
    return p.png(64, 80, [
        draw("#10182880", "#8090b0", "roundrectangle 0,0 63,79 6,6"),
        draw(cloth, "#202020", "ellipse 32,80 28,18 180,360"),
        draw(skin, "#402010", "rectangle 27,52 37,64"),
        draw(skin, "#402010", "ellipse 32,36 17,21 0,360"),
        draw(hair, "none", "ellipse 32,24 19,12 180,360"),
        draw(hair, "none", "rectangle 13,22 18,40"),
        draw(hair, "none", "rectangle 46,22 51,40"),
        draw("#202020", "#202020", "circle 25,38 25,40"),
        draw("#202020", "#202020", "circle 39,38 39,40"),
        ["-fill", "none", "-stroke", "#803020", "-draw", "arc 26,42 38,50 20,160"],
    ])


def wolf(p, w, h):
    """A grey wolf's body, side on, filling w x h."""
    sx, sy = w / 56.0, h / 56.0

    def pts(*xy):
        return " ".join("%d,%d" % (round(x * sx), round(y * sy)) for x, y in zip(xy[::2], xy[1::2]))
    return p.png(w, h, [
        draw("#8890a0", "#303440", "polygon " + pts(8, 40, 12, 24, 34, 22, 40, 14, 44, 6, 46, 14, 52, 18, 50, 24,
                                                     44, 26, 42, 40, 38, 52, 34, 52, 34, 40, 18, 40, 16, 52, 12, 52)),
        draw("#8890a0", "#303440", "polygon " + pts(8, 30, 2, 22, 4, 34)),
        draw("#202020", "#202020", "circle %s" % pts(46, 16, 47, 17)),
    ])


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    p = Painter(*sys.argv[1:5], prefix="w")
    os.makedirs(p.work, exist_ok=True)

    # Dialog heads: figure 1..8, hair 1..8; the variant (01, 51) is the same face.
    for f, skin in enumerate(SKINS):
        for h, hair in enumerate(HAIRS):
            face = dialog_head(p, skin, hair, f)
            for v in ("01", "51"):
                p.pack("res/head/DThed0%d%d_%s.gsa" % (f + 1, h + 1, v), [face])

    # Pets: the default picture (M203) and icon (M000), and the demo's wolf
    # body (avatar 7) as picture and icon.
    p.pack("res/pet/M203.gsa", [p.png(56, 56, [draw("#a09070", "#403020", "ellipse 28,34 22,16 0,360"),
                                              draw("#a09070", "#403020", "circle 28,16 28,6"),
                                              draw("#202020", "#202020", "rectangle 25,14 26,16"),
                                              draw("#202020", "#202020", "rectangle 30,14 31,16")])])
    p.pack("res/peticon/M000.gsa", [p.png(32, 32, [draw("#303848", "#a0a8c0", "roundrectangle 0,0 31,31 4,4"),
                                                  draw("#a09070", "#403020", "circle 16,18 16,9"),
                                                  draw("#a09070", "#403020", "circle 9,8 9,4"),
                                                  draw("#a09070", "#403020", "circle 23,8 23,4")])])
    p.pack("res/pet/M7.gsa", [wolf(p, 56, 56)])
    icon_back = p.png(32, 32, [draw("#283040", "#c0a060", "roundrectangle 0,0 31,31 4,4")])
    p.pack("res/peticon/M007.gsa", [p.png(32, 32, [["-draw", "image over 0,0 0,0 '%s'" % icon_back]] +
                                         [["-draw", "image over 2,2 28,28 '%s'" % wolf(p, 28, 28)]])])

    # The radio's equalizer: one bar, green at the foot to red at the head.
    p.pack("res/uires/yxradio/equalizer.gsa",
           [p.png(6, 24, [draw("#e04020", "#e04020", "rectangle 0,0 5,5"), draw("#e0c020", "#e0c020", "rectangle 0,6 5,11"),
                          draw("#40d040", "#40d040", "rectangle 0,12 5,23"),
                          ["-stroke", "#10101080", "-draw", "line 0,5 5,5", "-draw", "line 0,11 5,11", "-draw", "line 0,17 5,17"]])])

    # The head's bars (life, mana, experience): the progress bars draw as
    # much of their picture as the value's share.
    for name, colour in (("hp", "#961e1e"), ("mp", "#1e3ca0"), ("exp", "#96821e")):
        p.pack("res/uires/bars/%s.gsa" % name, [p.png(170, 10, [draw(colour, colour, "rectangle 0,0 169,9")])])

    # The race portraits of the new-character panel (res/head/picR_G.gsa, race
    # 1..5 by gender 0..1, 200 x 340) and their name plates (res/head/nameR.gsa,
    # 200 x 48, each with its race's emblem): a standing figure in the race's
    # cloth, long hair and a skirt for gender 1.
    cloths = ["#a04030", "#3060b0", "#404048", "#40a060", "#7040a0"]
    for r, cloth in enumerate(cloths):
        for g in (0, 1):
            hair = HAIRS[r + 1] if g else HAIRS[0]
            figure = [
                draw("#10182860", "#c0a060", "roundrectangle 0,0 199,339 10,10"),
                draw(cloth, "#202020", "polygon 70,110 130,110 %s" % ("156,300 44,300" if g else "140,230 60,230")),
                draw("#303030", "#101010", "rectangle 78,230 96,318" if not g else "rectangle 82,300 96,322"),
                draw("#303030", "#101010", "rectangle 104,230 122,318" if not g else "rectangle 104,300 118,322"),
                draw(cloth, "#202020", "polygon 70,112 44,200 56,204 80,140"),
                draw(cloth, "#202020", "polygon 130,112 156,200 144,204 120,140"),
                draw(SKINS[r], "#402010", "rectangle 92,92 108,112"),
                draw(SKINS[r], "#402010", "ellipse 100,66 24,30 0,360"),
                draw(hair, "none", "ellipse 100,48 27,16 180,360"),
            ]
            if g:
                figure += [draw(hair, "none", "rectangle 73,46 81,120"), draw(hair, "none", "rectangle 119,46 127,120")]
            figure += [draw("#202020", "#202020", "circle 91,68 91,70"), draw("#202020", "#202020", "circle 109,68 109,70")]
            p.pack("res/head/pic%d_%d.gsa" % (r + 1, g), [p.png(200, 340, figure)])
    emblems = [
        [draw("#e0e0e0", "#404040", "polygon 60,40 66,40 66,14 63,6 60,14"), draw("#c0a040", "#404040", "rectangle 54,30 72,33")],
        [draw("#e0e0e0", "#404040", "polygon 48,40 52,42 74,10 70,8"), draw("#e0e0e0", "#404040", "polygon 78,40 74,42 52,10 56,8")],
        [draw("#b0b0c0", "#404040", "polygon 60,40 66,40 66,22 63,16 60,22")],
        [draw("#60c080", "#204030", "ellipse 63,30 11,10 0,360"), draw("#60c080", "#204030", "rectangle 59,10 67,22")],
        [draw("#f0d040", "#806020", "polygon 63,6 68,20 82,20 71,29 75,42 63,34 51,42 55,29 44,20 58,20")],
    ]
    for r, cloth in enumerate(cloths):
        plate = [draw("#182030", "#c0a060", "roundrectangle 0,0 199,47 8,8"),
                 draw(cloth, "#c0a060", "roundrectangle 40,4 86,43 6,6")] + emblems[r]
        plate += [draw(cloth, "none", "rectangle %d,20 %d,27" % (96 + i * 18, 108 + i * 18)) for i in range(r + 1)]
        p.pack("res/head/name%d.gsa" % (r + 1), [p.png(200, 48, plate)])

    # The arena map 118: its sketch (the map widget of a map number) and its
    # small picture (the arena room's map widget): a ring of sand in a walled
    # yard; the arena map 119's small picture is a ring of stone.
    def arena(w, h, ring="#c8b078"):
        return p.png(w, h, [draw("#405030", "#a09060", "rectangle 0,0 %d,%d" % (w - 1, h - 1)),
                            draw(ring, "#806840", "ellipse %d,%d %d,%d 0,360" % (w // 2, h // 2, w * 3 // 8, h * 3 // 8)),
                            draw("#806040", "#403020", "rectangle %d,%d %d,%d" % (w // 2 - 4, 0, w // 2 + 4, h // 8)),
                            draw("#806040", "#403020", "rectangle %d,%d %d,%d" % (w // 2 - 4, h - 1 - h // 8, w // 2 + 4, h - 1))])
    p.pack("res/sketchmap/qw0118.gsa", [arena(160, 120)])
    p.pack("res/minimap/pw0118.gsa", [arena(64, 42)])
    p.pack("res/minimap/pw0119.gsa", [arena(64, 42, "#a0a0a8")])

    # The demo town (map 1): a field with the two crossing roads, the houses
    # in the four quarters and the pond in the south-east.
    town = [draw("#5a7a3a", "#e0d0a0", "rectangle 0,0 479,359"),
            draw("#c8b078", "#c8b078", "rectangle 0,164 479,195"),
            draw("#c8b078", "#c8b078", "rectangle 224,0 255,359")]
    for x, y in ((40, 40), (120, 60), (300, 50), (380, 90), (60, 250), (140, 280), (290, 240)):
        town.append(draw("#a04030", "#402010", "rectangle %d,%d %d,%d" % (x, y, x + 48, y + 36)))
    town.append(draw("#3060a0", "#203050", "ellipse 400,290 50,34 0,360"))
    p.pack("res/sketchmap/qw0001.gsa", [p.png(480, 360, town)])
    p.finish()
    return 0


if __name__ == "__main__":
    sys.exit(main())
