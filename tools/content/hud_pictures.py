#!/usr/bin/env python3
"""Draw the effect manager's and the HUD's demo pictures with ImageMagick and
pack them with yxgsa: digits, the experience prefix, the miss letters, the
click and range rings, weather particles, name-plate pieces, emotes, the
numbered chat pictures, coins, the wear warnings and the opening title. Everything is drawn
from shapes (no fonts), so the pictures are the same on every machine.

usage: hud_pictures.py YXGSA CONVERT WORK_DIR GAME_DIR
"""
import os
import sys

from gsa_painter import Painter

# Seven-segment layout in a 20x28 cell: a b c d e f g.
SEGMENTS = {
    "a": (4, 2, 16, 5), "b": (15, 4, 18, 14), "c": (15, 14, 18, 25), "d": (4, 23, 16, 26),
    "e": (2, 14, 5, 25), "f": (2, 4, 5, 14), "g": (4, 12, 16, 15),
}
DIGITS = ["abcdef", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc", "abcdefg", "abcdfg"]


def draw(fill, stroke, shape):
    return ["-fill", fill, "-stroke", stroke, "-strokewidth", "1", "-draw", shape]


def face(p, fill, edge, eyes, mouth):
    """A 20x20 round face: eyes from row eyes[0] to eyes[1], a smile from row
    mouth[0] to mouth[1]."""
    return p.png(20, 20, [draw(fill, edge, "circle 10,10 10,1"),
                          draw("#402000", "#402000", "rectangle 6,%d 8,%d" % eyes),
                          draw("#402000", "#402000", "rectangle 12,%d 14,%d" % eyes),
                          ["-fill", "none", "-stroke", "#402000", "-draw", "arc 5,%d 15,%d 0,180" % mouth]])


def digit_frames(p, fill, edge):
    frames = []
    for d in DIGITS:
        shapes = [draw(fill, edge, "rectangle %d,%d %d,%d" % SEGMENTS[s]) for s in d]
        frames.append(p.png(20, 28, shapes))
    return frames


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    p = Painter(*sys.argv[1:5], prefix="p")
    os.makedirs(p.work, exist_ok=True)

    # Damage (red), critical (yellow) and heal/experience (green) digits.
    for group, (fill, edge) in enumerate([("#ff4030", "#400000"), ("#ffd020", "#402000"), ("#40e060", "#003010")]):
        p.pack("res/effect/num%d.gsa" % (group + 1), digit_frames(p, fill, edge))
    p.pack("res/exp/exp.gsa", [p.png(32, 28, [draw("#40e060", "#003010", "polygon 2,4 14,4 14,8 7,8 7,12 12,12 12,16 7,16 7,20 14,20 14,24 2,24"),
                                              draw("#40e060", "#003010", "polygon 16,4 21,4 24,11 27,4 31,4 26,14 31,24 27,24 24,17 21,24 16,24 21,14")])])
    # The four letters of "miss", one a frame.
    letters = [
        "polygon 2,26 2,2 7,2 12,12 17,2 22,2 22,26 18,26 18,10 13,20 11,20 6,10 6,26",
        "rectangle 8,2 14,26",
        "polygon 20,2 4,2 2,4 2,14 4,16 16,16 16,22 2,22 2,26 18,26 20,24 20,14 18,12 6,12 6,6 20,6",
        "polygon 20,2 4,2 2,4 2,14 4,16 16,16 16,22 2,22 2,26 18,26 20,24 20,14 18,12 6,12 6,6 20,6",
    ]
    p.pack("res/effect/miss.gsa", [p.png(24, 28, [draw("#f0f0ff", "#202040", s)]) for s in letters])
    # Rings: the click ripple and the skill range on the ground.
    p.pack("res/effect/circle.gsa", [p.png(64, 64, [["-fill", "none", "-stroke", "#a0e0ff", "-strokewidth", "4", "-draw", "circle 32,32 32,4"]])])
    p.pack("res/effect/fanwei.gsa", [p.png(128, 64, [["-fill", "#40a0ff40", "-stroke", "#80c0ff", "-strokewidth", "3", "-draw", "ellipse 64,32 60,28 0,360"]]) for _ in range(2)])

    # Weather particles, res/weather/DH_TY_<k>_01_01.gsa.
    def weather(k, frames):
        p.pack("res/weather/DH_TY_%04d_01_01.gsa" % k, frames)
    for k in range(3, 9):  # leaves
        weather(k, [p.png(12, 8, [draw("#50a030" if k % 2 else "#c08020", "#203010", "ellipse 6,4 5,%d 0,360" % (2 + f))]) for f in range(2)])
    for k, colour in [(9, "#ffe040"), (10, "#e02020"), (14, "#ff8020")]:  # landing splashes
        weather(k, [p.png(48, 16, [draw(colour, colour, "ellipse 24,10 %d,%d 0,360" % (6 + 6 * f, 2 + f))]) for f in range(3)])
    for k, colour in [(12, "#ffd030"), (13, "#d01010"), (15, "#ff6010"), (16, "#ff9020"), (17, "#ffb030")]:
        weather(k, [p.png(6, 14, [draw(colour, colour, "ellipse 3,7 2,6 0,360")])])
    for k in range(18, 22):  # rose petals
        weather(k, [p.png(10, 10, [draw("#ff4070", "#801030", "ellipse 5,5 4,%d 0,360" % (2 + k % 3))])])
    for k in (22, 23):  # snow
        weather(k, [p.png(12, 12, [["-stroke", "#ffffff", "-strokewidth", "2", "-draw", "line 6,0 6,12", "-draw", "line 0,6 12,6",
                                     "-draw", "line 2,2 10,10", "-draw", "line 10,2 2,10"]])])
    for k in range(28, 33):  # hearts
        weather(k, [p.png(12, 12, [draw("#ff60a0", "#a02050", "polygon 6,11 1,5 1,2 3,1 6,3 9,1 11,2 11,5")])])
    for k in range(33, 41):  # butterflies, wings open and closed
        weather(k, [p.png(16, 12, [draw("#60c0ff", "#204060", "polygon 8,6 1,%d 3,11 8,7 13,11 15,%d" % (1 + f * 3, 1 + f * 3))]) for f in range(2)])
    for k in range(53, 57):  # flowers
        weather(k, [p.png(12, 12, [draw("#ffa0d0" if k % 2 else "#ffe080", "#804060", "circle 6,6 6,1"), draw("#ffff80", "#ffff80", "circle 6,6 6,4")])])

    # The quiz's stage-score digits and signs (drawn white, tinted by the
    # game) and the Shanhe battle's seal.
    def big_digit(d):
        # Each glyph centred in its frame: the game centres the frame on the
        # digit's own width.
        boxes = [tuple(v * 3 // 2 for v in SEGMENTS[g]) for g in d]
        shift = 17 - (min(b[0] for b in boxes) + max(b[2] for b in boxes)) // 2
        shapes = [draw("#ffffff", "#808080", "rectangle %d,%d %d,%d" % (b[0] + shift, b[1], b[2] + shift, b[3])) for b in boxes]
        return p.png(34, 42, shapes)
    p.pack("res/uires/wisdomcompete/numlabel.gsa", [big_digit(d) for d in DIGITS])
    p.pack("res/uires/wisdomcompete/signlabel.gsa",
           [p.png(18, 42, [draw("#ffffff", "#808080", "rectangle 2,19 16,23"), draw("#ffffff", "#808080", "rectangle 7,14 11,28")]),
            p.png(18, 42, [draw("#ffffff", "#808080", "rectangle 2,19 16,23")])])
    # The strip under each row of the contest's result rankings.
    p.pack("res/uires/wisdomcompete/answerresultrankitem.gsa",
           [p.png(336, 22, [draw("#283048", "#5868a0", "roundrectangle 0,0 335,21 4,4")])])
    p.pack("res/uires/sura/shanheyin.gsa",
           [p.png(30, 30, [draw("#c02020", "#600000", "roundrectangle 1,1 28,28 4,4"),
                           draw("#ffe0a0", "#ffe0a0", "rectangle 8,8 21,10"), draw("#ffe0a0", "#ffe0a0", "rectangle 13,8 16,22"),
                           draw("#ffe0a0", "#ffe0a0", "rectangle 8,19 21,21")])])

    # Name plates: 17 styles of left, middle, right and the pointer below.
    styles = ["red", "huang", "blur", "guaiwu", "dragon", "phoenix", "mushroom", "duck", "horse",
              "cat", "ccat", "gman", "cai", "nian", "zhang", "zhao", "zhu"]
    colours = ["#a02020", "#c0a020", "#2050b0", "#606060", "#208060", "#c05020", "#a04080", "#d0b040", "#806040",
               "#c08040", "#8080c0", "#404040", "#20a0a0", "#b02050", "#6040a0", "#40a040", "#a06020"]
    for style, colour in zip(styles, colours):
        base = "#%s" % colour[1:]
        p.pack("res/npcicon/%s_left.gsa" % style, [p.png(8, 20, [draw(base, "#ffffff", "roundrectangle 1,1 14,18 5,5")])])
        p.pack("res/npcicon/%s_middle.gsa" % style, [p.png(16, 20, [draw(base, base, "rectangle 0,2 15,17"),
                                                                    ["-stroke", "#ffffff", "-draw", "line 0,1 15,1", "-draw", "line 0,18 15,18"]])])
        p.pack("res/npcicon/%s_right.gsa" % style, [p.png(8, 20, [draw(base, "#ffffff", "roundrectangle -7,1 6,18 5,5")])])
        p.pack("res/npcicon/%s_zhiyin.gsa" % style, [p.png(12, 8, [draw(base, "#ffffff", "polygon 0,0 11,0 6,7")])])

    # Emotes 01..10: faces, two frames each (eyes open and blinking).
    for i in range(1, 11):
        p.pack("res/biaoqing/%02d.gsa" % i,
               [face(p, "#ffd040", "#805000", (8, 11 if f == 0 else 9), (8 + i % 3, 14 + i % 3)) for f in range(2)])

    # Numbered pictures of the chat (/P200 and /P201): a star and a heart.
    p.pack("res/texticon/200.gsa", [p.png(24, 24, [draw("#ffd030", "#805000", "polygon 12,1 15,9 23,9 17,14 19,22 12,17 5,22 7,14 1,9 9,9")])])
    p.pack("res/texticon/201.gsa", [p.png(24, 24, [draw("#ff4060", "#801030", "polygon 12,21 2,11 2,5 6,2 12,6 18,2 22,5 22,11")])])

    # Coins and the bowlder.
    for name, fill, edge in [("gold", "#ffd030", "#806000"), ("silver", "#d0d8e0", "#606870"),
                             ("copper", "#d08040", "#603010"), ("bowlder", "#60d0a0", "#206040")]:
        p.pack("res/effect/%s.gsa" % name, [p.png(14, 14, [draw(fill, edge, "circle 7,7 7,1")])])

    # The rest of the money and state icons the world loads with the coins:
    # mail (two), character state, three amounts, disabled, four help marks;
    # and the family stash mark.
    envelope = [draw("#f0f0e0", "#606060", "rectangle 1,3 12,11"), ["-fill", "none", "-stroke", "#606060", "-draw", "polyline 1,3 7,8 12,3"]]
    p.pack("res/effect/youjian.gsa", [p.png(14, 14, envelope)])
    p.pack("res/effect/mail.gsa", [p.png(14, 14, envelope + [draw("#ff3030", "#801010", "circle 11,3 11,1")])])
    p.pack("res/effect/charstate.gsa", [p.png(14, 14, [draw("#60a0ff", "#203070", "roundrectangle 1,1 12,12 3,3")])])
    for k in range(1, 4):
        bars = [draw("#f0c040", "#705000", "rectangle %d,%d %d,12" % (1 + 4 * j, 12 - 3 * (j + 1), 3 + 4 * j)) for j in range(k)]
        p.pack("res/effect/shuliang%d.gsa" % k, [p.png(14, 14, bars)])
    p.pack("res/effect/disable.gsa", [p.png(14, 14, [["-fill", "none", "-stroke", "#e02020", "-strokewidth", "2", "-draw", "circle 7,7 7,1"],
                                                      ["-stroke", "#e02020", "-strokewidth", "2", "-draw", "line 3,3 11,11"]])])
    for k, fill in enumerate(["#40c0ff", "#40e060", "#ffc030", "#ff6060"], 1):
        p.pack("res/effect/helpicon%d.gsa" % k, [p.png(14, 14, [draw(fill, "#303030", "circle 7,7 7,1"),
                                                               draw("#ffffff", "#ffffff", "rectangle 6,3 8,8"),
                                                               draw("#ffffff", "#ffffff", "rectangle 6,10 8,11")])])
    p.pack("res/effect/famstash1.gsa", [p.png(16, 16, [draw("#a06030", "#402010", "rectangle 1,5 14,14"),
                                                         draw("#d09050", "#402010", "rectangle 0,2 15,6")])])

    # Over-head faces 01..17 (two frames), the talk bubble's frame and the
    # NPC talk background.
    for i in range(1, 18):
        p.pack("res/npcicon/face%02d.gsa" % i,
               [face(p, "#ffe080", "#806000", (7, 9), (9 + i % 4, 13 + i % 4 + f)) for f in range(2)])
    p.pack("res/npcicon/paopao_01.gsa", [p.png(32, 32, [draw("#fffff0e0", "#404040", "roundrectangle 0,0 31,31 6,6")])])
    p.pack("res/npcicon/talkbk_01.gsa", [p.png(32, 32, [draw("#102030c0", "#80a0c0", "roundrectangle 0,0 31,31 4,4")])])

    # Sketch-map marks (player, team mate, large and small NPC, large and
    # small portal; drawn white, tinted by the map), the sketch map's own
    # mark, and the buddy list's on-line and off-line bars.
    marks = {"wanjia": "circle 4,4 4,1", "duiyou": "circle 4,4 4,0", "lnpc": "rectangle 1,1 7,7",
             "snpc": "rectangle 2,2 6,6", "lproc": "polygon 4,0 8,8 0,8", "sproc": "polygon 4,2 7,7 1,7"}
    for name, shape in marks.items():
        p.pack("res/buddy/sketch_%s.gsa" % name, [p.png(9, 9, [draw("#ffffff", "#ffffff", shape)])])
    p.pack("res/effect/sketchmap.gsa", [p.png(12, 12, [draw("#ff4040", "#ffffff", "polygon 6,0 12,12 6,9 0,12")])])
    p.pack("res/buddy/onlinebar.gsa", [p.png(120, 18, [draw("#3060a060", "#3060a060", "rectangle 0,0 119,17")])])
    p.pack("res/buddy/offlinebar.gsa", [p.png(120, 18, [draw("#40404060", "#40404060", "rectangle 0,0 119,17")])])

    # Wear warnings: a dark panel and eleven equipment outlines placed within it.
    p.pack("res/endurance/endurancebk.gsa", [p.png(96, 96, [draw("#00000080", "#808080", "roundrectangle 0,0 95,95 8,8")])])
    places = [(40, 6), (40, 30), (40, 56), (16, 30), (64, 30), (16, 56), (64, 56), (16, 6), (64, 6), (28, 80), (52, 80)]
    for slot, (x, y) in enumerate(places):
        frames = []
        for colour in ("#ffd020", "#ff2020"):
            frames.append(p.png(96, 96, [draw(colour, "#000000", "rectangle %d,%d %d,%d" % (x, y, x + 14, y + 14))]))
        p.pack("res/endurance/endurance%02d.gsa" % slot, frames)

    # The mall's goods labels (limited, new, hot, nine discount frames); the
    # try-on cursor is the item-use cursors' "Preview" (tools/uires).
    p.pack("res/uires/rackdlg/limit.gsa", [p.png(20, 20, [draw("#e03030", "#600000", "circle 10,10 10,2")])])
    p.pack("res/uires/rackdlg/newlabel.gsa", [p.png(20, 10, [draw("#30c040", "#004000", "rectangle 0,0 19,9")])])
    p.pack("res/uires/rackdlg/hotlabel.gsa", [p.png(20, 10, [draw("#ff8020", "#602000", "rectangle 0,0 19,9")])])
    p.pack("res/uires/rackdlg/cutlabel.gsa",
           [p.png(20, 12, [draw("#ffd020", "#604000", "rectangle 0,0 %d,11" % (2 * k + 1))]) for k in range(1, 10)])
    # The opening title: the night background and the story, a scroll whose
    # lines of writing are bars (the title moves it up over the background).
    p.pack("res/effect/bg1.gsa", [p.png(800, 600, [
        draw("#0a1430", "#0a1430", "rectangle 0,0 799,599"),
        draw("#16284c", "#16284c", "polygon 0,460 160,330 300,420 470,300 640,410 799,340 799,599 0,599"),
        draw("#0e1c36", "#0e1c36", "polygon 0,520 220,430 420,500 620,440 799,500 799,599 0,599"),
        draw("#f0e8c0", "#f0e8c0", "circle 640,110 640,80")] +
        [draw("#c0c8e0", "#c0c8e0", "point %d,%d" % (37 * k % 800, 19 * k * k % 280)) for k in range(1, 40)])])
    lines = [draw("#e8d8a8", "#806030", "roundrectangle 0,0 599,499 12,12")]
    for row in range(14):
        width = 520 - (row * 53) % 140
        lines.append(draw("#604020", "#604020", "rectangle 40,%d %d,%d" % (40 + row * 32, 40 + width, 48 + row * 32)))
    p.pack("res/effect/story.gsa", [p.png(600, 500, lines)])
    p.finish()
    return 0


if __name__ == "__main__":
    sys.exit(main())
