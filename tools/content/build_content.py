#!/usr/bin/env python3
"""Copy the demo game files from content/game into the game folder.

Text sources are UTF-8 in the repository; the client reads GBK, so text files
are converted on the way. Files are rewritten only when their bytes change, so
the game folder keeps its time stamps between builds.
"""
import os
import sys

TEXT_EXTENSIONS = {".lua", ".txt", ".cfg", ".def", ".ini", ".npc", ".link", ".eff"}
# Files the client reads in Windows text mode keep CR LF line ends.
CRLF_EXTENSIONS = {".cfg", ".def", ".ini", ".npc", ".link", ".txt"}


def convert(path, data):
    ext = os.path.splitext(path)[1].lower()
    if ext not in TEXT_EXTENSIONS:
        return data
    text = data.decode("utf-8")
    if ext in CRLF_EXTENSIONS:
        text = text.replace("\r\n", "\n").replace("\n", "\r\n")
    return text.encode("gbk")


def main():
    if len(sys.argv) != 3:
        print("usage: build_content.py SOURCE_DIR GAME_DIR", file=sys.stderr)
        return 2
    src, dst = sys.argv[1], sys.argv[2]
    count = 0
    for root, _dirs, files in os.walk(src):
        for name in files:
            s = os.path.join(root, name)
            rel = os.path.relpath(s, src)
            # The client opens files by GBK names (effect/补血.eff).
            d = os.path.join(os.fsencode(dst), rel.encode("gbk"))
            with open(s, "rb") as f:
                data = convert(rel, f.read())
            old = None
            if os.path.exists(d):
                with open(d, "rb") as f:
                    old = f.read()
            if old != data:
                os.makedirs(os.path.dirname(d), exist_ok=True)
                with open(d, "wb") as f:
                    f.write(data)
                count += 1
    print(f"content: {count} file(s) updated in {dst}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
