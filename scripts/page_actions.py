#!/usr/bin/env python3
"""Lists the player actions no page offers.

Usage: python3 scripts/page_actions.py [ROOT]
       python3 scripts/page_actions.py --why NAME|all [ROOT]   (the road to the request)

The demo pages (content/package/res/uires/*.lua) are the client's only user
interface, so a script function that sends a request to the server is a
player action only when a page calls it. This script finds every script name
the program registers, follows the C function bound to it through the
program's own functions, and lists each one that reaches a request (a `Cmd...`
request builder, `Requests()`, the request writer or a send routine) and that
no page calls:

    path:line<TAB>name

A listed name must be kept in scripts/page_actions_kept.txt as
`name<TAB>reason`, the reason one of

    README: <section>   the README's section of that title names the function:
                        the client declares that it does not do this
    same: <name>        it sends what the page's control of <name> (a script
                        name a page calls) already sends
    tool: <why>         no player gesture could use it (an automation entry,
                        a tool's call)

The script exits 1 on a listed name that is not kept, a kept name no longer
listed, a reason of another kind, a README section that is missing or does
not name the function, or a `same:` name no page calls.

Names are registered as `{"Name", Function}` entries of a binding table, as
`RegisterGlobal("Name", Function)`, or through two tables that a registrar
pairs field by field (`{names.field, hooks.field}`: the script names stand
in rows of a struct of texts, the functions in a struct of function
pointers). A page calls a name when it is a name in the page's code (not in a
comment or a string, not a field, not a function the page defines), or when
the page builds it from its own texts (`_G["Handle" .. row.key]` with "Handle"
and a row's key among the page's string literals, or any of its texts for
`_G[row[2]]`).

Calls are followed by name, the caller's own file first: a call names the
functions of that name in the caller's file when it defines one, else all
of the program's, and it reaches a request when every one of them does (a
seam's stand-in that only says its module is missing gives way to the
module that fills the seam; a method name several classes share, one of
them sending, is not taken for the others). The property lock's gate is
not followed: what it sends is the lock's own question. Standard library
only; it reads files, builds nothing.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_only import CODE_EXT, KEYWORDS, PROGRAM_DIRS, blank_comments, definition_matches, read_kept  # noqa: E402

PAGE_DIR = os.path.join("content", "package", "res", "uires")
KEPT_FILE = os.path.join("scripts", "page_actions_kept.txt")
README = "README.md"

# What a request is: a builder, the world's request seam, the writer, the send routine.
SENDS = re.compile(r"\bCmd[A-Z]\w*\s*\(|\bRequests\s*\(\s*\)|\bRequestWriter\b|\bSendRequest\s*\("
                   r"|\bSendSub(?:Name)?\s*\(")
CALL = re.compile(r"(?<![\w.])(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)\s*(?:<[^<>;{}()]*>)?\s*\(|(?<=[.>])([A-Za-z_]\w*)\s*\(")
STRING_TEXT = re.compile(r'"(?:\\.|[^"\\\n])*"')
CHAR_TEXT = re.compile(r"'(?:\\.|[^'\\\n])*'")
# A script name and the function bound to it (qualified, templated or not).
BOUND = r'"([A-Za-z_]\w*)"\s*,\s*&?((?:[A-Za-z_]\w*::)*[A-Za-z_]\w*)\s*(?:<[^<>{};]*>)?\s*'
PAIR = re.compile(r"\{\s*" + BOUND + r"\}")
REGISTER = re.compile(r"\bRegisterGlobal\s*\(\s*" + BOUND + r"\)")
FIELD_PAIR = re.compile(r"\{\s*([A-Za-z_]\w*)\.([A-Za-z_]\w*)\s*,\s*([A-Za-z_]\w*)\.([A-Za-z_]\w*)\s*\}")
STRUCT = re.compile(r"\bstruct\s+([A-Za-z_]\w*)\s*\{([^{}]*)\}\s*;")
BRACES = re.compile(r"\{([^{}]*)\}")
LUA_NAME = re.compile(r"[A-Za-z_]\w*")
LUA_STRING = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'')
LUA_DYNAMIC = re.compile(r"_G\s*\[([^\]]*)\]")
# The property lock's gate, which a request passes before it leaves: what
# it sends is the lock's own question (the card's coordinates), never the
# request of the one who asks it.
GATES = {"SecuLockSendGate"}
# What a seam's stand-in calls: it only says the module is missing.
STAND_IN = {"NotAvailable"}
REASON = re.compile(r"^(README|same|tool):\s*(\S.*)$")


def read_files(root, dirs, ext):
    out = {}
    for top in dirs:
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = [d for d in dirnames if not d.startswith(".")]
            for f in sorted(filenames):
                if not f.endswith(ext):
                    continue
                path = os.path.join(dirpath, f)
                try:
                    with open(path, encoding="utf-8", errors="replace") as fh:
                        out[os.path.relpath(path, root).replace(os.sep, "/")] = fh.read()
                except OSError:
                    pass
    return out


def blank(m):
    return re.sub(r"[^\n]", " ", m.group(0))


def without_texts(code):
    """Comment-free code with the insides of strings and characters blanked."""
    code = STRING_TEXT.sub(lambda m: '"' + blank(m)[1:-1] + '"', code)
    return CHAR_TEXT.sub(lambda m: "'" + blank(m)[1:-1] + "'", code)


def body_end(text, i):
    """From the '{' at i, the index after its matching '}', or -1."""
    depth = 0
    for j in range(i, len(text)):
        c = text[j]
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return j + 1
    return -1


def function_bodies(text):
    """(name, parameters, body, offset) of each function defined in the text
    (comments and texts blanked)."""
    out = []
    for m, end, t in definition_matches(text):
        brace = t.end() - 1
        if t.group(1) == ":":
            brace = text.find("{", t.end())  # past the constructor's initialisers
            if brace < 0:
                continue
        close = body_end(text, brace)
        if close >= 0:
            out.append((m.group(2), text[m.end():end - 1], text[brace:close], m.start()))
    return out


def struct_fields(body):
    """The member names of a struct body, in order."""
    names = []
    for decl in body.split(";"):
        decl = re.sub(r"\[[^\]]*\]|=[^,]*", "", decl).strip()
        if not decl or "(" in decl:
            continue
        parts = decl.split(",")
        first = LUA_NAME.findall(parts[0])
        if len(first) < 2:
            continue
        names.append(first[-1])
        for p in parts[1:]:
            words = LUA_NAME.findall(p)
            if words:
                names.append(words[-1])
    return names


def program_model(root):
    """(functions: [(name, rel, body)], registered: [(script name, function,
    rel, line)])."""
    sources = read_files(root, PROGRAM_DIRS, CODE_EXT)
    plain = {rel: blank_comments(text, False) for rel, text in sources.items()}
    code = {rel: without_texts(text) for rel, text in plain.items()}
    functions, bindings = [], set()
    for rel, text in code.items():
        for name, params, body, _ in function_bodies(text):
            functions.append((name, rel, body))
            if params.strip().startswith("lua_State"):
                bindings.add(name)

    def line_of(rel, offset):
        return plain[rel].count("\n", 0, offset) + 1

    registered = []
    structs = {}  # name -> (fields, rel)
    for rel, text in plain.items():
        for m in STRUCT.finditer(text):
            structs.setdefault(m.group(1), (struct_fields(m.group(2)), rel))
        for pattern in (PAIR, REGISTER):
            for m in pattern.finditer(text):
                function = m.group(2).split("::")[-1]
                if function in bindings:
                    registered.append((m.group(1), function, rel, line_of(rel, m.start())))
    # Names and functions paired field by field: the texts stand in rows of
    # one struct, the functions in an initialiser of another, both in the
    # files that define them.
    for rel, text in plain.items():
        for m in FIELD_PAIR.finditer(text):
            name_field, hook_field = m.group(2), m.group(4)
            name_rows, hooks = [], []
            for fields, srel in structs.values():
                items_wanted = len(fields)
                for g in BRACES.finditer(plain[srel]):
                    items = [i.strip() for i in g.group(1).split(",") if i.strip()]
                    if len(items) != items_wanted:
                        continue
                    if name_field in fields and all(STRING_TEXT.fullmatch(i) for i in items):
                        name_rows.append(items[fields.index(name_field)][1:-1])
                    if hook_field in fields:
                        f = re.fullmatch(r"&?([A-Za-z_]\w*)\s*(?:<[^<>]*>)?", items[fields.index(hook_field)])
                        if f and f.group(1) in bindings:
                            hooks.append(f.group(1))
            for name in name_rows:
                for function in sorted(set(hooks)):
                    registered.append((name, function, rel, line_of(rel, m.start())))
    return functions, registered


def senders(functions):
    """For each function that reaches a request (by index into functions),
    how: the request it makes itself (a text) or the index of the function
    it calls that does. A call names a function of the caller's own file
    when that file defines one of the name, else any of the program's; it
    reaches a request when every function it may name does (a name many
    classes share, one of them sending, is not taken for the others)."""
    defs = {}  # name -> {rel: [index]}
    for i, (name, rel, _) in enumerate(functions):
        defs.setdefault(name, {}).setdefault(rel, []).append(i)
    calls, how = [], {}
    for i, (name, rel, body) in enumerate(functions):
        called = set()
        for m in CALL.finditer(body):
            called.add(m.group(1) or m.group(2))
        calls.append(sorted(called - KEYWORDS))
        direct = SENDS.search(body)
        if direct:
            how[i] = direct.group(0).rstrip("( ")

    def reached(caller, callee, rel):
        if callee in GATES:
            return None
        where = defs.get(callee)
        if not where:
            return None
        candidates = [i for i in where.get(rel, []) if i != caller]
        if not candidates:
            candidates = [i for group in where.values() for i in group if i != caller]
        # A seam's stand-in (it calls nothing, or only says the module is
        # missing) gives way to the module that fills the seam.
        filled = [i for i in candidates if not set(calls[i]) <= STAND_IN]
        candidates = filled or candidates
        return candidates[0] if candidates and all(i in how for i in candidates) else None

    changed = True
    while changed:
        changed = False
        for i, (_, rel, _) in enumerate(functions):
            if i in how:
                continue
            for c in calls[i]:
                j = reached(i, c, rel)
                if j is not None:
                    how[i] = j
                    changed = True
                    break
    return how


def chain(functions, how, i):
    """The road from function i to its request: "A (file) -> B (file) -> CmdX"."""
    steps, seen = [], set()
    while isinstance(how.get(i), int) and i not in seen:
        seen.add(i)
        steps.append(f"{functions[i][0]} ({functions[i][1]})")
        i = how[i]
    steps.append(f"{functions[i][0]} ({functions[i][1]})")
    if isinstance(how.get(i), str):
        steps.append(how[i])
    return " -> ".join(steps)


def page_calls(root):
    """The names the pages call or build."""
    called = set()
    for rel, text in read_files(root, (PAGE_DIR,), ".lua").items():
        text = blank_comments(text, True)
        texts = [s[1:-1] for s in LUA_STRING.findall(text)]
        code = LUA_STRING.sub(lambda m: m.group(0)[0] + " " * (len(m.group(0)) - 2) + m.group(0)[-1], text)
        defined = set(re.findall(r"\bfunction\s+([A-Za-z_]\w*)\s*\(", code))
        defined |= set(re.findall(r"(?:^|[;\s])([A-Za-z_]\w*)\s*=(?!=)", code))
        names = set()
        for m in LUA_NAME.finditer(code):
            k = m.start() - 1
            while k >= 0 and code[k] in " \t\n":
                k -= 1
            if k >= 0 and code[k] in ".:" and not (code[k] == "." and k > 0 and code[k - 1] == "."):
                continue  # a field or a method
            names.add(m.group(0))
        called |= names - defined
        # _G["Prefix" .. x .. "Suffix"]: every text of the page in the gap.
        for m in LUA_DYNAMIC.finditer(text):
            parts = [p.strip() for p in m.group(1).split("..")]
            prefix = parts[0][1:-1] if len(parts) > 1 and LUA_STRING.fullmatch(parts[0]) else ""
            suffix = parts[-1][1:-1] if len(parts) > 1 and LUA_STRING.fullmatch(parts[-1]) else ""
            for t in texts:
                called.add(prefix + t + suffix)
    return called


def readme_sections(root):
    path = os.path.join(root, README)
    if not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as fh:
        text = fh.read()
    sections = {}
    heads = list(re.finditer(r"^## (.+)$", text, re.M))
    for i, h in enumerate(heads):
        end = heads[i + 1].start() if i + 1 < len(heads) else len(text)
        sections[h.group(1).strip()] = text[h.end():end]
    return sections


def main(argv):
    why = None
    if len(argv) >= 2 and argv[0] == "--why":
        why, argv = argv[1], argv[2:]
    root = os.path.abspath(argv[0] if argv else os.path.join(os.path.dirname(__file__), ".."))
    functions, registered = program_model(root)
    how = senders(functions)
    on_pages = page_calls(root)
    script_names = {r[0] for r in registered}

    index = {}  # (name, file) -> [index]
    for i, (name, rel, _) in enumerate(functions):
        index.setdefault((name, rel), []).append(i)
    listed = {}  # name -> (rel, line, index of its sending function)
    for name, function, rel, line in sorted(registered, key=lambda r: (r[2], r[3], r[0])):
        # The bound function is the registrar file's own when it defines one.
        own = index.get((function, rel)) or [i for (n, _), group in index.items() if n == function for i in group]
        sending = [i for i in own if i in how]
        if why is not None and (why == name or (why == "all" and name not in on_pages)):
            print(f"{rel}:{line}\t{name}\t" + ("; ".join(chain(functions, how, i) for i in sending) or "sends nothing")
                  + ("\ta page calls it" if name in on_pages else ""))
        if sending and name not in on_pages:
            listed.setdefault(name, (rel, line, sending[0]))
    if why is not None:
        return 0

    kept = read_kept(os.path.join(root, KEPT_FILE))

    sections = readme_sections(root)
    problems = []
    for name, (rel, line, _) in sorted(listed.items(), key=lambda kv: (kv[1][:2], kv[0])):
        print(f"{rel}:{line}\t{name}")
        if name not in kept:
            problems.append(f"{rel}:{line}: {name} sends a request and no page calls it: "
                            f"give it a control, or keep it in {KEPT_FILE}")
    for name, (reason, n) in sorted(kept.items()):
        where = f"{KEPT_FILE}:{n}: {name}"
        if name not in listed:
            problems.append(f"{where} is no longer listed: drop its line")
        m = REASON.match(reason)
        if not m:
            problems.append(f"{where}: the reason must be 'README: <section>', 'same: <name>' or 'tool: <why>'")
            continue
        kind, what = m.group(1), m.group(2).strip()
        if kind == "README":
            if what not in sections:
                problems.append(f"{where}: README.md has no section \"{what}\"")
            elif not re.search(r"\b" + re.escape(name) + r"\b", sections[what]):
                problems.append(f"{where}: README.md's \"{what}\" does not name it")
        elif kind == "same":
            if what == name or what not in script_names or what not in on_pages:
                problems.append(f"{where}: {what} is not a script name a page calls")
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
