"""Drawing demo pictures with ImageMagick and packing them with yxgsa, shared
by the picture scripts of this folder."""
import os
import subprocess


def run(*args):
    subprocess.run([str(a) for a in args], check=True)


class Painter:
    """Numbered PNG frames in a work folder, packed into sprite sets of the game folder.

    Frames and packs are queued and made by `finish()`: every frame in one
    convert run (a run per frame cost far more in start-up than in drawing),
    then the packs."""

    def __init__(self, yxgsa, convert, work, game, prefix="p"):
        self.yxgsa, self.convert, self.work, self.game = yxgsa, convert, work, game
        self.prefix = prefix
        self.n = 0
        self.frames, self.packs = [], []

    def png(self, w, h, draws, fill="none"):
        self.n += 1
        path = os.path.join(self.work, "%s%04d.png" % (self.prefix, self.n))
        args = ["-size", "%dx%d" % (w, h), "xc:%s" % fill]
        for d in draws:
            args += d
        self.frames.append((args, path))
        return path

    def pack(self, rel, frames, fmt=2):
        self.packs.append((os.path.join(self.game, rel), fmt, list(frames)))

    def finish(self):
        if self.frames:
            # Settings stay within their own frame's parentheses.
            args = [self.convert, "-respect-parentheses"]
            for draw, path in self.frames:
                args += ["("] + draw + ["-write", "PNG32:" + path, "+delete", ")"]
            run(*args, "xc:none", "null:")
        if self.packs:
            # One yxgsa run for every pack: its start-up is most of its time.
            listing = os.path.join(self.work, "%spacks.txt" % self.prefix)
            with open(listing, "w", encoding="utf-8") as f:
                for out, fmt, frames in self.packs:
                    os.makedirs(os.path.dirname(out), exist_ok=True)
                    f.write("\t".join([out, str(fmt)] + frames) + "\n")
            run(self.yxgsa, "packs", listing)
        self.frames, self.packs = [], []
