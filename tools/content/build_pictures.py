#!/usr/bin/env python3
"""Draw the demo resource pictures and tiles with ImageMagick and pack them
with the client's own writers (yxdimg, yxtile).

  build_pictures.py avatars <pictures dir> <game dir> <work dir> <yxdimg>
      every sidecar (*.txt but README.txt): its "frame = ..." lines are the
      convert arguments of the frames; other files are copied as GBK text.
      A sidecar may instead give "each = ..." with "frames = N": the
      arguments are drawn for every direction d and frame f, "{...}" parts
      being Python expressions of d, f, sin, cos and pi; the "let" lines
      ("let = name: expression") name further values
  build_pictures.py tiles <tile dir> <game dir> <work dir> <yxtile>
      diamond pictures from the base colours of tilebase.ini, the terrain
      shapes, two square tiles (one animated), the name list and a tile set
"""
import math
import os
import re
import shlex
import shutil
import subprocess
import sys

CONVERT = shutil.which("convert") or "convert"


def run(args):
    subprocess.run(args, check=True)


def draw(args, out):
    run([CONVERT] + shlex.split(args) + ["PNG32:" + out])


def expand(template, names):
    return re.sub(r"\{([^{}]*)\}", lambda m: str(eval(m.group(1), {"__builtins__": {}}, names)), template)


def draw_each(path, stem, work):
    """The frames of a templated sidecar: (convert arguments, output) each."""
    each, lets, keys = None, [], {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.lstrip().startswith("#"):
                continue
            key, _, value = line.partition("=")
            key, value = key.strip(), value.strip()
            if key == "each":
                each = value
            elif key == "let":
                name, _, expr = value.partition(":")
                lets.append((name.strip(), expr.strip()))
            elif key:
                keys[key] = value
    if each is None:
        return []
    directions, frames = int(keys.get("directions", "1"), 0), int(keys.get("frames", "1"), 0)
    out = []
    for d in range(directions):
        for fr in range(frames):
            names = {"d": d, "f": fr, "sin": math.sin, "cos": math.cos, "pi": math.pi,
                     "int": int, "round": round, "abs": abs, "min": min, "max": max}
            for name, expr in lets:
                names[name] = eval(expr, {"__builtins__": {}}, names)
            out.append((shlex.split(expand(each, names)), os.path.join(work, f"{stem}_{len(out):03d}.png")))
    return out


def draw_all(frames):
    """Every frame in one convert run (a run per frame cost far more in
    start-up than in drawing); settings stay within a frame's parentheses."""
    if not frames:
        return
    args = [CONVERT, "-respect-parentheses"]
    for draw_args, out in frames:
        args += ["("] + draw_args + ["-write", "PNG32:" + out, "+delete", ")"]
    run(args + ["xc:none", "null:"])


def copy_text(src, dst):
    with open(src, "rb") as f:
        text = f.read().decode("utf-8").replace("\r\n", "\n").replace("\n", "\r\n")
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    with open(dst, "wb") as f:
        f.write(text.encode("gbk"))


def avatars(src, game, work, yxdimg):
    sidecars, frames, packs = [], [], []
    for root, _dirs, files in os.walk(src):
        for name in sorted(files):
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            if name == "README.txt":
                continue
            if not name.endswith(".txt"):
                copy_text(path, os.path.join(game, rel))
                continue
            listed = []
            with open(path, encoding="utf-8") as f:
                for line in f:
                    key, _, value = line.partition("=")
                    if key.strip() == "frame":
                        listed.append(value.strip())
            stem = os.path.splitext(rel)[0].replace(os.sep, "_")
            own = draw_each(path, stem, work)
            for args in listed:
                own.append((shlex.split(args), os.path.join(work, f"{stem}_{len(own):03d}.png")))
            frames += own
            packs.append([game, path] + [out for _args, out in own])
            sidecars.append(path)
    draw_all(frames)
    # One yxdimg run for every pack: its start-up is most of its time.
    listing = os.path.join(work, "packs.txt")
    with open(listing, "w", encoding="utf-8") as f:
        for pack in packs:
            f.write("\t".join(pack) + "\n")
    run([yxdimg, "packs", listing])
    run([yxdimg, "list", game] + sidecars)
    print(f"pictures: {len(sidecars)} avatar image files")


# Corner quarters of the diamond (top, right, bottom, left) and of the square.
DIAMOND_CORNERS = ["64,0 96,16 64,32 32,16", "127,32 96,16 64,32 96,48",
                   "64,63 96,48 64,32 32,48", "0,32 32,16 64,32 32,48"]
DIAMOND = "64,0 127,32 64,63 0,32"
SQUARE_CORNERS = ["0,0 127,0 64,64", "127,0 127,127 64,64", "127,127 0,127 64,64", "0,127 0,0 64,64"]


def read_table(path, fields):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith(";"):
                continue
            parts = re.split(r"[\s,]+", line)
            rows.append(parts[:fields])
    return rows


def colour(rgb, scale=1.0):
    r, g, b = (min(255, int(int(v, 0) * scale)) for v in rgb)
    return f"rgb({r},{g},{b})"


def tiles(src, game, work, yxtile):
    os.makedirs(work, exist_ok=True)
    tile_dir = os.path.join(game, "tile")
    for name in sorted(os.listdir(src)):
        if name.endswith(".ini"):
            copy_text(os.path.join(src, name), os.path.join(tile_dir, name))
    bases = {int(n): rgb for n, _name, *rgb in read_table(os.path.join(src, "tilebase.ini"), 5)}
    links = [(int(n), int(a), int(b)) for n, a, b in read_table(os.path.join(src, "tilelink.ini"), 3)]

    # Diamond pictures: each base (base 2, the water, in four frames), then
    # every corner mask of every link.
    pictures = []  # (name, convert args)
    for n, rgb in sorted(bases.items()):
        frames = 4 if n == 2 else 1
        for f in range(frames):
            pictures.append((f"b{n}_{f}", f"-size 128x64 xc:none -fill {colour(rgb, 1.0 + 0.12 * f)} -draw \"polygon {DIAMOND}\""))
    for n, a, b in links:
        for mask in range(16):
            args = f"-size 128x64 xc:none -fill {colour(bases[a])} -draw \"polygon {DIAMOND}\""
            for bit in range(4):
                if mask & (1 << bit):
                    args += f" -fill {colour(bases[b])} -draw \"polygon {DIAMOND_CORNERS[bit]}\""
            pictures.append((f"l{n}_{mask}", args))
    pngs = []
    for name, args in pictures:
        out = os.path.join(work, f"diamond_{name}.png")
        draw(args, out)
        pngs.append(out)
    result = subprocess.run([yxtile, "tileimg", os.path.join(tile_dir, "tileimg.dat")] + pngs,
                            check=True, capture_output=True, text=True).stdout
    index = {}
    for line in result.splitlines():
        path, _, n = line.rpartition(": image ")
        index[os.path.basename(path)[len("diamond_"):-len(".png")]] = int(n)

    # The shapes: one variant per base (the water animates through its four
    # frames) and one per link corner mask.
    rows = []
    for n in sorted(bases):
        frames = [index[f"b{n}_{f % (4 if n == 2 else 1)}"] for f in range(4)]
        rows.append(f"b{n}\tordinary\t{','.join(map(str, frames))}")
    for n, _a, _b in links:
        for mask in range(16):
            i = index[f"l{n}_{mask}"]
            rows.append(f"l{n}/{mask}\tordinary\t{i},{i},{i},{i}")
    tsv = os.path.join(work, "shapes.tsv")
    with open(tsv, "w") as f:
        f.write("\n".join(rows) + "\n")
    run([yxtile, "terrashp", os.path.join(tile_dir, "terrashp.dat"), os.path.join(src, "tilelink.ini"), tsv])

    # Square tiles: grass with the sand corners of every mask, and an animated
    # water whose first mask has four frames.
    def square(name, base, corner, frames):
        files = []
        for mask in range(1, 16):
            for f in range(frames if mask == 1 else 1):
                args = f"-size 128x128 xc:{colour(bases[base], 1.0 + 0.15 * f)}"
                for bit in range(4):
                    if mask & (1 << bit):
                        args += f" -fill {colour(bases[corner])} -draw \"polygon {SQUARE_CORNERS[bit]}\""
                out = os.path.join(work, f"{name}_a_{mask:02d}_1_{f}.png")
                draw(args, out)
                files.append(out)
        run([yxtile, "til", os.path.join(tile_dir, f"{name}.til"), "150"] + files)
    square("grass", 0, 1, 1)
    square("water", 2, 0, 4)
    run([yxtile, "names", os.path.join(tile_dir, "tile.ini"), "1", "grass", "2", "water"])
    os.makedirs(os.path.join(game, "tileset"), exist_ok=True)
    run([yxtile, "tls", game, "demo", "1e", "2"])
    print(f"tiles: {len(pictures)} diamond pictures, 2 square tiles")


def main():
    if len(sys.argv) != 6 or sys.argv[1] not in ("avatars", "tiles"):
        print(__doc__, file=sys.stderr)
        return 2
    cmd, src, game, work, tool = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    (avatars if cmd == "avatars" else tiles)(src, game, work, tool)
    return 0


if __name__ == "__main__":
    sys.exit(main())
