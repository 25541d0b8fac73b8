#!/usr/bin/env python3
"""Write the C++ header of the UI event names from uires/uievents.lua.

  gen_ui_events.py <uievents.lua> <out.h>

Each row { index, "OnName", "args" } becomes kUiOnName = index. A row with a
repeated index or name, a name that is not an identifier, or an index outside
UIEVENTS_FIRST..UIEVENTS_LAST stops the build with a message.
"""
import re
import sys

ROW = re.compile(r'^\s*\{\s*(\d+)\s*,\s*"([^"]*)"\s*,\s*"([^"]*)"\s*\}\s*,?\s*(--.*)?$')
BOUND = re.compile(r'^\s*UIEVENTS_(FIRST|LAST)\s*=\s*(\d+)\s*$')


def fail(path, line_no, what):
    print(f"{path}:{line_no}: {what}", file=sys.stderr)
    sys.exit(1)


def main():
    if len(sys.argv) != 3:
        print("usage: gen_ui_events.py <uievents.lua> <out.h>", file=sys.stderr)
        return 2
    src, out = sys.argv[1], sys.argv[2]
    bounds, rows = {}, []
    in_table = False
    with open(src, encoding="utf-8") as f:
        for no, line in enumerate(f, 1):
            m = BOUND.match(line)
            if m:
                bounds[m.group(1)] = int(m.group(2))
                continue
            if line.startswith("UIEVENTS = {"):
                in_table = True
                continue
            if in_table and line.startswith("}"):
                in_table = False
                continue
            if not in_table or not line.strip() or line.strip().startswith("--"):
                continue
            m = ROW.match(line)
            if not m:
                fail(src, no, "not an event row: " + line.strip())
            rows.append((no, int(m.group(1)), m.group(2), m.group(3)))
    if "FIRST" not in bounds or "LAST" not in bounds:
        fail(src, 1, "UIEVENTS_FIRST and UIEVENTS_LAST must be set")
    seen_index, seen_name = {}, {}
    for no, index, name, _args in rows:
        if not re.fullmatch(r"On[A-Za-z0-9]+", name):
            fail(src, no, f"event name {name!r} must be On followed by letters and digits")
        if not bounds["FIRST"] <= index <= bounds["LAST"]:
            fail(src, no, f"index {index} outside {bounds['FIRST']}..{bounds['LAST']}")
        if index in seen_index:
            fail(src, no, f"index {index} already listed on line {seen_index[index]}")
        if name in seen_name:
            fail(src, no, f"name {name} already listed on line {seen_name[name]}")
        seen_index[index], seen_name[name] = no, no
    lines = [
        "#pragma once",
        "// Generated from res/uires/uievents.lua by tools/uires/gen_ui_events.py;",
        "// edit the list, not this file. The numbered events the client fires on",
        "// the current screen, named after their script handlers.",
        "",
        "enum UiEventId : int {",
    ]
    for _no, index, name, args in sorted(rows, key=lambda r: r[1]):
        lines.append(f"    kUi{name} = {index},  // ({args})")
    lines += [
        "};",
        "",
        f"inline constexpr int kUiEventFirst = {bounds['FIRST']};",
        f"inline constexpr int kUiEventLast = {bounds['LAST']};",
        "// Every listed index, in ascending order.",
        "inline constexpr int kUiEventListed[] = {" + ", ".join(str(r[1]) for r in sorted(rows, key=lambda r: r[1])) + "};",
        "",
    ]
    text = "\n".join(lines)
    try:
        with open(out, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
