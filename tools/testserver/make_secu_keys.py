#!/usr/bin/env python3
"""The soft keyboard's 62 key images for the test server: 16 x 16 two-colour
GIFs, one per password character in code order (a-z, A-Z, 0-9), named
00.gif .. 61.gif. ImageMagick draws all glyphs in one run as raw grey bytes
(a convert run per key, with its two-colour quantizing, took seconds each); the GIFs are written
here. Usage: make_secu_keys.py <convert> <font> <folder>"""
import os
import string
import subprocess
import sys

SIZE = 16
KEYS = string.ascii_lowercase + string.ascii_uppercase + string.digits


class BitWriter:
    def __init__(self):
        self.out, self.acc, self.n = bytearray(), 0, 0

    def put(self, code, size):
        self.acc |= code << self.n
        self.n += size
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def flush(self):
        if self.n:
            self.out.append(self.acc & 0xFF)
        return bytes(self.out)


def lzw(pixels, min_size):
    """GIF LZW codes; the code width follows what a decoder's table does,
    which lags the encoder's by one entry."""
    clear, eoi = 1 << min_size, (1 << min_size) + 1
    bits = BitWriter()
    state = {}

    def reset():
        state.update(table={(i,): i for i in range(clear)}, next=eoi + 1,
                     dec_next=eoi + 1, size=min_size + 1, first=True)

    def emit(code):
        bits.put(code, state["size"])
        if code == clear:
            reset()
            return
        if state["first"]:
            state["first"] = False
            return
        state["dec_next"] += 1
        if state["dec_next"] == 1 << state["size"] and state["size"] < 12:
            state["size"] += 1

    reset()
    emit(clear)
    w = ()
    for p in pixels:
        wp = w + (p,)
        if wp in state["table"]:
            w = wp
            continue
        emit(state["table"][w])
        if state["next"] < 4095:
            state["table"][wp] = state["next"]
            state["next"] += 1
        else:
            emit(clear)
        w = (p,)
    if w:
        emit(state["table"][w])
    emit(eoi)
    return bits.flush()


def gif(pixels):
    data = lzw(pixels, 2)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    head = b"GIF87a" + SIZE.to_bytes(2, "little") * 2 + bytes([0x80, 0, 0])  # 2-entry global palette
    palette = bytes([0, 0, 0, 255, 255, 255])
    image = b"," + bytes(4) + SIZE.to_bytes(2, "little") * 2 + b"\0"
    return head + palette + image + bytes([2]) + blocks + b"\0;"


def main():
    convert, font, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    raw = [os.path.join(out, "%02d.gray" % i) for i in range(len(KEYS))]
    args = [convert, "-font", font, "-pointsize", "13", "-fill", "black", "-gravity", "center"]
    for key, path in zip(KEYS, raw):
        args += ["(", "-size", "%dx%d" % (SIZE, SIZE), "xc:white", "-annotate", "0", key,
                 "-threshold", "50%", "-depth", "8", "-write", "GRAY:" + path, "+delete", ")"]
    subprocess.run(args + ["xc:white", "null:"], check=True)
    for i, path in enumerate(raw):
        with open(path, "rb") as f:
            grey = f.read()
        os.remove(path)
        if len(grey) != SIZE * SIZE:
            sys.exit("make_secu_keys: %s has %d bytes" % (path, len(grey)))
        with open(os.path.join(out, "%02d.gif" % i), "wb") as f:
            f.write(gif([1 if g >= 128 else 0 for g in grey]))


if __name__ == "__main__":
    main()
