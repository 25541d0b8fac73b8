#!/usr/bin/env python3
"""Draw the pictures actors show over their heads with ImageMagick and pack
them with yxgsa: the HP and gathering bars, the stall bubbles, the team
leader and quiz flags, the trade mark and an honour-title icon. Drawn from
shapes (no fonts), so the pictures are the same on every machine.

usage: actor_pictures.py YXGSA CONVERT WORK_DIR GAME_DIR
"""
import os
import sys

from gsa_painter import Painter


def draw(fill, stroke, shape, width=1):
    return ["-fill", fill, "-stroke", stroke, "-strokewidth", str(width), "-draw", shape]


def bar(p, w, h, fills):
    """Frame 0 the frame and background, then one full fill per colour."""
    frames = [p.png(w, h, [draw("#202020c0", "#000000", "rectangle 0,0 %d,%d" % (w - 1, h - 1))])]
    for fill in fills:
        frames.append(p.png(w, h, [draw(fill, fill, "rectangle 1,1 %d,%d" % (w - 2, h - 2))]))
    return frames


def bubble(p, fill, mark):
    """A 114x56 speech bubble, its tail at the bottom centre; a coin or a bag
    in the top corner and room for the stall name in the lower half."""
    shapes = [draw(fill, "#403020", "roundrectangle 1,1 112,49 10,10", 2),
              draw(fill, "#403020", "polygon 50,48 64,48 57,55", 2),
              draw(fill, fill, "rectangle 51,45 63,49")]
    if mark == "coin":
        shapes.append(draw("#ffd030", "#806000", "circle 12,12 12,6"))
    else:
        shapes.append(draw("#70a0ff", "#203060", "rectangle 6,6 17,17"))
    return p.png(114, 56, shapes)


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    p = Painter(*sys.argv[1:5], prefix="a")
    os.makedirs(p.work, exist_ok=True)

    # HP bar: background, then low (red), middle (yellow) and high (green) fills.
    p.pack("res/effect/hpbar.gsa", bar(p, 60, 7, ["#e02020", "#f0c020", "#30d040"]))
    # Gathering progress: background and one blue fill.
    p.pack("res/effect/collectbar.gsa", bar(p, 80, 8, ["#40a0ff"]))
    # Stall bubbles: selling and buying.
    p.pack("res/effect/paopao_maichu.gsa", [bubble(p, "#fff4d0", "coin")])
    p.pack("res/effect/paopao_shougou.gsa", [bubble(p, "#e0f0ff", "bag")])
    # Team leader flag and quiz flag.
    p.pack("res/effect/paopao_tleaderflag.gsa", [p.png(14, 16, [draw("#806040", "#806040", "rectangle 1,0 2,15"),
                                                                draw("#ff3030", "#801010", "polygon 3,1 13,4 3,8")])])
    p.pack("res/effect/paopao_quizflag.gsa", [p.png(18, 22, [draw("#ffe040", "#806000", "circle 9,11 9,2", 2),
                                                             draw("#604000", "#604000", "rectangle 8,6 10,12"),
                                                             draw("#604000", "#604000", "rectangle 8,15 10,17")])])
    # Covenant leader flags (res/effect/<effect id>.gsa of ov_teamcovdesc).
    for effect, (fill, edge) in ((9301, ("#30a0ff", "#104080")), (9302, ("#40d060", "#106020"))):
        p.pack("res/effect/%d.gsa" % effect, [p.png(14, 16, [draw("#806040", "#806040", "rectangle 1,0 2,15"),
                                                             draw(fill, edge, "polygon 3,1 13,4 3,8"),
                                                             draw("#ffffff", "#ffffff", "point 6,4")])])
    # A team member's frame on the head-up display and its life bar, which
    # fills upwards from the frame's bottom.
    p.pack("res/effect/duiyouzhuangtai_di_new.gsa", [p.png(64, 48, [draw("#20202880", "#a08040", "roundrectangle 0,0 63,47 4,4")])])
    p.pack("res/effect/duiyou_hp_new.gsa", [p.png(44, 48, [draw("#d03030c0", "#d03030c0", "rectangle 0,2 43,45")])])
    # The trade mark: a coin that turns, four frames.
    p.pack("res/effect/dealing.gsa", [p.png(24, 24, [draw("#ffd030", "#806000", "ellipse 12,12 %d,10 0,360" % w)])
                                      for w in (10, 7, 3, 7)])
    # An honour-title icon.
    p.pack("res/uires/equipdlg/nature1.gsa", [p.png(16, 16, [draw("#ffd040", "#805000", "polygon 8,0 10,6 16,6 11,10 13,16 8,12 3,16 5,10 0,6 6,6")])])
    p.finish()
    return 0


if __name__ == "__main__":
    sys.exit(main())
