"""Drawing demo pictures with ImageMagick and packing them with yxgsa, shared
by the picture scripts of this folder."""
import os
import subprocess


def run(*args):
    subprocess.run([str(a) for a in args], check=True)


class Painter:
    """Numbered PNG frames in a work folder, packed into sprite sets of the game folder."""

    def __init__(self, yxgsa, convert, work, game, prefix="p"):
        self.yxgsa, self.convert, self.work, self.game = yxgsa, convert, work, game
        self.prefix = prefix
        self.n = 0

    def png(self, w, h, draws, fill="none"):
        self.n += 1
        path = os.path.join(self.work, "%s%04d.png" % (self.prefix, self.n))
        args = [self.convert, "-size", "%dx%d" % (w, h), "xc:%s" % fill]
        for d in draws:
            args += d
        run(*args, "PNG32:" + path)
        return path

    def pack(self, rel, frames, fmt=2):
        out = os.path.join(self.game, rel)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        run(self.yxgsa, "pack", out, fmt, *frames)
