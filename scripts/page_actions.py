#!/usr/bin/env python3
"""Lists what the program offers a player that no page reaches.

Usage: python3 scripts/page_actions.py [--closing] [ROOT]
       python3 scripts/page_actions.py --why NAME|all [ROOT]   (the road to the request)

The demo pages (content/package/res/uires/*.lua) are the client's only user
interface, so what the program can do or show is something a player meets
only when a page reaches it. This script lists three things no page reaches:

    path:line<TAB>Name         a registered script name no page calls
    path:line<TAB>event OnX    a UI event of uievents.lua no page handles
    path:line<TAB>kind N       a custom draw kind the drawing hook draws and
                               no page's widget asks for

Script names are registered as `{"Name", Function}` entries of a binding
table, as `RegisterGlobal("Name", Function)`, or through two tables that a
registrar pairs field by field (`{names.field, hooks.field}`: the script
names stand in rows of a struct of texts, the functions in a struct of
function pointers). For each name the C function bound to it is followed
through the program's own functions to a request (a `Cmd...` request
builder, `Requests()`, the request writer or a send routine). Calls are
followed by name, the caller's own file first: a call names the functions
of that name in the caller's file when it defines one, else all of the
program's, and it reaches a request when every one of them does (a seam's
stand-in that only says its module is missing gives way to the module that
fills the seam; a method name several classes share, one of them sending,
is not taken for the others). A function that calls one of its parameters
(a function pointer, a callable) reaches what its callers pass there: a
request builder or a function of the program named as that argument. The
property lock's gate is not followed: what it sends is the lock's own
question.

A page calls a name when it is a name in the page's code (not in a comment
or a string, not a field, not a function the page defines), or when the page
builds it from its own texts: `_G[...]` holding a concatenation of literals
and one row's key (`"Get" .. m.key .. "Infos"`) calls every text of the page
put in the key's place; a bare key (`_G[row[2]]`) calls any text of the page.
A page's item slot (a widget with a `dragtype`) calls the program through
the widget hooks of gameapi/ui_hook_table.cpp, not through a script name: a
name whose road to its request passes through a hook handler of that table,
or through a function a handler calls that reaches a request, is the slot's
own action (its double click, its drop) and is not listed.

A page handles a UI event when it defines a function of the event's name
(`screen.OnX = function`, `OnX = function` in a table, `function OnX(`),
or assigns one to a name it builds from its texts (`screen["On" .. m.key ..
"Result"] = function`, or `screen[e] = function` in a loop over a table of
its own literal names). A function that only keeps its arguments
(`Keep(...)`/`UiKeep(...)` and nothing else) is no handler: the page's
catch-all over the whole event list is of that kind. A page's widget asks
for a draw kind by `custombuffer = N`, or through a function of the page
that puts one of its parameters there, called with a number, a constant of
the page or a constant plus a loop's variable (`Hole(x, y, kFirst + h)` in
`for h = 0, 4`). The drawn kinds are the `case` labels, `kind == K`
comparisons and `kind >= A && kind < A + B` ranges of the drawing hook
(HookCustomDraw) and of the functions it calls.

Each listed entry must be kept in scripts/page_actions_kept.txt as
`entry<TAB>reason` (the entry as listed: `Name`, `event OnX`, `kind N`), the
reason one of

    README: <section>   the README's section of that title names it: the
                        client declares that it does not do this
    same: <name>        what a page reaches through <name> does the same (a
                        script name a page calls, an event a page handles, a
                        kind a page asks for); a name that sends a request
                        reaches the same request builder as <name>
    tool: <why>         no player gesture could use it: an automation, a test
                        agent's or a game master's entry; an event that
                        nothing raises, with where it would come from
    toolkit: <why>      a general page-author function nothing a player meets
                        depends on (widget geometry, style and tree functions,
                        library loaders, colour and bit helpers); never a
                        name that sends a request
    met: <what> <how>   the player meets the same behaviour through <what>:
                        a script name a page calls, a UI event a page handles,
                        or a hook (a handler the hook table calls, or a
                        function of the world's input handling)
    open: <issue title> a page is being given it now; --closing refuses these

The script exits 1 on a listed entry that is not kept, a kept entry no
longer listed, a reason of another kind, or a reason that does not hold (a
README section that is missing or does not name it, a `same:` or `met:`
naming what no page reaches, a `same:` sender reaching another request, a
`toolkit:` sender). Standard library only; it reads files, builds nothing,
and takes a few seconds.
"""
import itertools
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_only import CODE_EXT, KEYWORDS, PROGRAM_DIRS, blank_comments, definition_matches, match_close, read_kept  # noqa: E402

PAGE_DIR = os.path.join("content", "package", "res", "uires")
EVENT_LIST = "uievents.lua"
KEPT_FILE = os.path.join("scripts", "page_actions_kept.txt")
# The table that gives the UI's widget hooks their handlers: a slot's double
# click, its drop and the rest reach the program through these, not through
# a script name.
HOOK_TABLE = os.path.join("gameapi", "ui_hook_table.cpp")
# The world's own input handling: a click on the map, the keys.
INPUT_FILES = ("world/input_mgr.cpp", "world/player/world_input.cpp")
# The hook that draws a custom widget's picture, and its file.
DRAW_HOOK = ("gameapi/custom_draw_hook.cpp", "HookCustomDraw")
# A page's item slot: a widget with a drag type fires the slot hooks.
PAGE_SLOT = re.compile(r"\bdragtype\s*=")
README = "README.md"

# What a request is: a builder, the world's request seam, the writer, the send routine.
SENDS = re.compile(r"\bCmd[A-Z]\w*\s*\(|\bRequests\s*\(\s*\)|\bRequestWriter\b|\bSendRequest\s*\("
                   r"|\bSendSub(?:Name)?\s*\(")
# Which request: the builder's name, or the writer's or send routine's first argument.
REQUEST_KEY = re.compile(r"\b(Cmd[A-Z]\w*)\s*\(|\b(RequestWriter|SendRequest|SendSub(?:Name)?)\s*\(\s*([^,()]*)")
BUILDER = re.compile(r"Cmd[A-Z]\w*")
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
LUA_WORDS = {"and", "or", "not", "nil", "true", "false"}
# An operand of a concatenation: a literal, or a name with fields and indexes.
LUA_OPERAND = r'(?:"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|[A-Za-z_][\w.]*(?:\[[^\]]*\])*)'
LUA_CHAIN = re.compile(LUA_OPERAND + r"(?:\s*\.\.\s*" + LUA_OPERAND + r")+")
# The property lock's gate, which a request passes before it leaves: what
# it sends is the lock's own question (the card's coordinates), never the
# request of the one who asks it.
GATES = {"SecuLockSendGate"}
# What a seam's stand-in calls: it only says the module is missing.
STAND_IN = {"NotAvailable"}
REASON = re.compile(r"^(README|same|tool|toolkit|met|open):\s*(\S.*)$")
REASON_KINDS = "'README: <section>', 'same: <name>', 'tool: <why>', 'toolkit: <why>', 'met: <what>' or 'open: <issue title>'"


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
        close = match_close(text, brace, "{", "}")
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
    """(functions: [(name, rel, body, parameters)], registered: [(script
    name, function, rel, line)], the comment-free text of each file)."""
    sources = read_files(root, PROGRAM_DIRS, CODE_EXT)
    plain = {rel: blank_comments(text, False) for rel, text in sources.items()}
    code = {rel: without_texts(text) for rel, text in plain.items()}
    functions, bindings = [], set()
    for rel, text in code.items():
        for name, params, body, _ in function_bodies(text):
            functions.append((name, rel, body, params))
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
    return functions, registered, plain


def split_top(text, sep=","):
    """The text split at the separators outside brackets."""
    out, depth, cur = [], 0, []
    for c in text:
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth = max(0, depth - 1)
        if c == sep and depth == 0:
            out.append("".join(cur))
            cur = []
        else:
            cur.append(c)
    out.append("".join(cur))
    return out


def paren_end(text, i):
    """From the '(' at i, the index of its matching ')', or -1."""
    end = match_close(text, i, "(", ")")
    return end - 1 if end >= 0 else -1


def called_parameters(params, body):
    """The positions of the parameters the body calls (function pointers,
    callables)."""
    out = []
    for k, p in enumerate(split_top(params)):
        m = re.search(r"\(\s*\*\s*([A-Za-z_]\w*)\s*\)", p)
        names = LUA_NAME.findall(re.sub(r"=.*", "", p))
        name = m.group(1) if m else (names[-1] if len(names) >= 2 else None)
        if name and re.search(r"(?<![\w.>])" + name + r"\s*\(", body):
            out.append(k)
    return out


def request_keys(body):
    """The requests a body makes itself: a builder's name, or the writer's or
    send routine's first argument."""
    keys = set()
    for m in REQUEST_KEY.finditer(body):
        keys.add(m.group(1) or f"{m.group(2)}({m.group(3).strip()})")
    if not keys and re.search(r"\bRequests\s*\(\s*\)", body):
        keys.add("Requests()")
    return keys


def senders(functions):
    """For each function that reaches a request (by index into functions),
    how: the request it makes itself (a text) or the index of the function
    it calls that does. A call names a function of the caller's own file
    when that file defines one of the name, else any of the program's; it
    reaches a request when every function it may name does (a name many
    classes share, one of them sending, is not taken for the others). A
    function that calls a parameter reaches what its callers pass there.
    Also sets senders.calls (the names each function calls) and
    senders.keys (the requests each function makes itself)."""
    defs = {}  # name -> {rel: [index]}
    for i, (name, rel, _, _) in enumerate(functions):
        defs.setdefault(name, {}).setdefault(rel, []).append(i)
    # Functions that call a parameter: name -> the parameters' positions.
    forwarders = {}
    for name, rel, body, params in functions:
        positions = called_parameters(params, body)
        if positions:
            forwarders.setdefault(name, set()).update(positions)
    forward_call = re.compile(r"(?<![\w.])(" + "|".join(map(re.escape, sorted(forwarders))) + r")\s*\(") if forwarders else None
    calls, how, keys = [], {}, {}
    for i, (name, rel, body, _) in enumerate(functions):
        called = set()
        for m in CALL.finditer(body):
            called.add(m.group(1) or m.group(2))
        keys[i] = request_keys(body)
        # What is passed where a forwarder calls its parameter: a builder
        # is a request of this function, a function a call of it.
        passed = set()
        if forward_call:
            for m in forward_call.finditer(body):
                close = paren_end(body, m.end() - 1)
                if close < 0:
                    continue
                args = split_top(body[m.end():close])
                for k in forwarders[m.group(1)]:
                    if k < len(args):
                        a = re.fullmatch(r"\s*&?\s*(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)\s*", args[k])
                        if a:
                            passed.add(a.group(1))
        builders = {p for p in passed if BUILDER.fullmatch(p)}
        keys[i] |= builders
        called |= passed - builders
        calls.append(sorted(called - KEYWORDS))
        direct = SENDS.search(body)
        if direct:
            how[i] = direct.group(0).rstrip("( ")
        elif builders:
            how[i] = sorted(builders)[0]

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

    senders.calls = calls
    senders.keys = keys
    changed = True
    while changed:
        changed = False
        for i, (_, rel, _, _) in enumerate(functions):
            if i in how:
                continue
            for c in calls[i]:
                j = reached(i, c, rel)
                if j is not None:
                    how[i] = j
                    changed = True
                    break
    return how


def hook_handlers(root, functions):
    """The functions the hook table calls (its handlers), by index, and
    their names."""
    path = os.path.join(root, HOOK_TABLE)
    if not os.path.exists(path):
        return [], set()
    with open(path, encoding="utf-8", errors="replace") as fh:
        table = without_texts(blank_comments(fh.read(), False))
    named = {m.group(1) or m.group(2) for m in CALL.finditer(table)} - KEYWORDS
    handlers = [i for i, f in enumerate(functions) if f[0] in named and f[1] != HOOK_TABLE]
    return handlers, {functions[i][0] for i in handlers}


def hook_reached(root, functions, how, calls, pages):
    """The functions a slot's hook reaches a request through: each handler
    the hook table calls, and each function a handler calls that reaches a
    request. Nothing when no page has an item slot to fire the hooks."""
    if not any(PAGE_SLOT.search(p.text) for p in pages):
        return set()
    handlers, _ = hook_handlers(root, functions)
    reached = set(handlers)
    for i in handlers:
        for c in calls[i]:
            reached |= {j for j, f in enumerate(functions) if f[0] == c and j in how}
    return reached


def road(how, i):
    """The functions on the road from function i to its request, i first."""
    steps = [i]
    while isinstance(how.get(steps[-1]), int) and how[steps[-1]] not in steps:
        steps.append(how[steps[-1]])
    return steps


def requests_of(how, keys, i):
    """The requests function i's road ends in."""
    return keys.get(road(how, i)[-1], set())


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


class Page:
    """One page: its comment-free text, its code with the strings blanked
    and its string literals."""

    def __init__(self, rel, text):
        self.rel = rel
        self.text = blank_comments(text, True)
        self.texts = [s[1:-1] for s in LUA_STRING.findall(self.text)]
        self.code = LUA_STRING.sub(lambda m: m.group(0)[0] + " " * (len(m.group(0)) - 2) + m.group(0)[-1], self.text)

    def built(self, expr):
        """The names a `[expr]` index of the page can build: each
        concatenation of literals and one key with every text of the page
        in the key's place; any text of the page for a bare key."""
        names = set()
        rest = expr
        for m in LUA_CHAIN.finditer(expr):
            parts = [p.strip() for p in split_top(m.group(0).replace("..", "\0"), "\0")]
            keys = [k for k, p in enumerate(parts) if not LUA_STRING.fullmatch(p)]
            fixed = [p[1:-1] if LUA_STRING.fullmatch(p) else None for p in parts]
            if len(keys) == 1:
                for t in self.texts:
                    fixed[keys[0]] = t
                    names.add("".join(fixed))
            elif not keys:
                names.add("".join(fixed))
            rest = rest.replace(m.group(0), " ")
        rest = LUA_STRING.sub(" ", rest)
        if any(w not in LUA_WORDS for w in LUA_NAME.findall(rest)):
            names |= set(self.texts)
        return names


def read_pages(root):
    return [Page(rel, text) for rel, text in sorted(read_files(root, (PAGE_DIR,), ".lua").items())]


def page_calls(pages):
    """The names the pages call or build."""
    called = set()
    for page in pages:
        code = page.code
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
        for m in LUA_DYNAMIC.finditer(page.text):
            called |= page.built(m.group(1))
    return called


# Handlers: a function given the event's name, or one assigned to a name
# the page builds.
NAMED_HANDLER = re.compile(r"(?<![\w])(On[A-Za-z0-9_]*)\s*=\s*function\b|\bfunction\s+(?:[\w.]+[.:])?(On[A-Za-z0-9_]*)\s*\(")
BUILT_HANDLER = re.compile(r"\[([^\]\n]+)\]\s*=\s*function\b")
KEEP_ONLY = re.compile(r"\s*function\s*\([^)]*\)\s*(?:Ui)?Keep\s*\([^()]*\)\s*end\b")
LITERAL_LOOP = re.compile(r"\bfor\s+[\w\s,]*\bin\s+ipairs\s*\(\s*\{([^{}]*)\}\s*\)\s*do\b")


def keeps_only(text, end):
    """Whether the function that starts at `end` (after "=") only keeps its arguments."""
    return bool(KEEP_ONLY.match(text, end))


def loop_names(text, at, var):
    """The literal names a loop over a table of the page's own texts gives
    `var` at offset `at`, if `at` is inside such a loop."""
    heads = list(re.finditer(r"\bfor\b", text[:at]))
    loop = LITERAL_LOOP.match(text, heads[-1].start()) if heads else None
    if loop and re.search(r"\b" + re.escape(var) + r"\b", loop.group(0)):
        return {s[1:-1] for s in LUA_STRING.findall(loop.group(1))}
    return set()


def handler_registrars(pages):
    """The names of the pages' functions that make a handler of the event
    named by one of their parameters (`screen[event] = function`), or pass
    a parameter on to one that does."""
    found = set()
    defs = []
    for page in pages:
        for f in re.finditer(r"\bfunction\s+(?:[\w]+[.:])?([A-Za-z_]\w*)\s*\(([^)]*)\)", page.code):
            end = page.code.find("\nend", f.end())
            defs.append((f.group(1), [p.strip() for p in f.group(2).split(",") if p.strip()],
                         page.code[f.end():end if end >= 0 else len(page.code)]))
    changed = True
    while changed:
        changed = False
        for name, params, body in defs:
            if name in found:
                continue
            for p in params:
                if re.search(r"\[\s*" + re.escape(p) + r"\s*\]\s*=\s*function\b", body) or any(
                        re.search(r"(?<![\w])" + re.escape(r) + r"\s*\([^()]*\b" + re.escape(p) + r"\b", body) for r in found):
                    found.add(name)
                    changed = True
                    break
    return found


def page_handlers(pages):
    """The UI event names the pages handle."""
    handled = set()
    registrars = handler_registrars(pages)
    register_call = re.compile(r"(?<![\w.:])(?:[\w]+\.)?(" + "|".join(map(re.escape, sorted(registrars))) + r")\s*\(") \
        if registrars else None
    for page in pages:
        if register_call and os.path.basename(page.rel) != EVENT_LIST:
            for m in register_call.finditer(page.code):
                if page.code[max(0, m.start() - 9):m.start()].endswith("function "):
                    continue
                close = paren_end(page.text, m.end() - 1)
                for a in split_top(page.text[m.end():close] if close > 0 else ""):
                    a = a.strip()
                    if LUA_STRING.fullmatch(a):
                        handled.add(a[1:-1])
                    elif re.fullmatch(r"[A-Za-z_]\w*", a):
                        handled |= loop_names(page.text, m.start(), a)
    for page in pages:
        if os.path.basename(page.rel) == EVENT_LIST:
            continue
        text = page.text
        for m in NAMED_HANDLER.finditer(page.code):
            if m.group(1) and keeps_only(text, text.index("=", m.start()) + 1):
                continue
            handled.add(m.group(1) or m.group(2))
        for m in BUILT_HANDLER.finditer(text):
            if keeps_only(text, m.start() + m.group(0).rfind("=") + 1):
                continue
            expr = m.group(1).strip()
            if LUA_STRING.fullmatch(expr):
                handled.add(expr[1:-1])
            elif LUA_CHAIN.search(expr):
                handled |= page.built(expr)
            elif re.fullmatch(r"[A-Za-z_]\w*", expr):
                # A loop's variable: the names of the loop's own literal table.
                handled |= loop_names(text, m.start(), expr)
    return handled


def ui_events(root):
    """[(name, index, line)] of the event list."""
    path = os.path.join(root, PAGE_DIR, EVENT_LIST)
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as fh:
        text = blank_comments(fh.read(), True)
    return [(m.group(2), int(m.group(1)), text.count("\n", 0, m.start()) + 1)
            for m in re.finditer(r"\{\s*(\d+)\s*,\s*\"([A-Za-z_]\w*)\"", text)]


def lua_value(expr, constants, loops):
    """The numbers an argument can be: a number, a constant of the page, or
    sums of those and a loop's variable."""
    expr = expr.strip()
    names = set(LUA_NAME.findall(expr))
    if not re.fullmatch(r"[\w\s+\-*]+", expr) or not names <= set(constants) | set(loops):
        return set()
    ranged = [n for n in names if n not in constants and n in loops]
    values = set()
    for combo in itertools.product(*(loops[n] for n in ranged)):
        env = dict(constants)
        env.update(zip(ranged, combo))
        try:
            values.add(int(eval(expr, {"__builtins__": {}}, env)))  # only numbers and names checked above
        except Exception:  # noqa: BLE001 - an expression the pages did not mean as a number
            pass
    return values


def page_kinds(pages):
    """The custom draw kinds the pages' widgets ask for."""
    asked = set()
    for page in pages:
        code = page.code
        asked |= {int(n) for n in re.findall(r"\bcustombuffer\s*=\s*(\d+)\b", code)}
        constants = {m.group(1): int(m.group(2))
                     for m in re.finditer(r"\blocal\s+([A-Za-z_]\w*)\s*=\s*(\d+)\b", code)}
        loops = {}
        for m in re.finditer(r"\bfor\s+([A-Za-z_]\w*)\s*=\s*(\d+)\s*,\s*(\d+)\s*do\b", code):
            loops.setdefault(m.group(1), set()).update(range(int(m.group(2)), int(m.group(3)) + 1))
        # A function of the page that puts a parameter into custombuffer.
        for f in re.finditer(r"\bfunction\s+([A-Za-z_]\w*)\s*\(([^)]*)\)", code):
            params = [p.strip() for p in f.group(2).split(",")]
            end = code.find("\nend", f.end())
            body = code[f.end():end if end >= 0 else len(code)]
            k = next((k for k, p in enumerate(params) if re.search(r"\bcustombuffer\s*=\s*" + re.escape(p) + r"\b", body)), None)
            if k is None or not params[k]:
                continue
            for c in re.finditer(r"(?<![\w.:])" + f.group(1) + r"\s*\(", code):
                if code[c.start() - 9:c.start()].endswith("function "):
                    continue
                close = paren_end(code, c.end() - 1)
                args = split_top(code[c.end():close]) if close > 0 else []
                if k < len(args):
                    asked |= lua_value(args[k], constants, loops)
    return asked


def program_constants(plain):
    """Integer constants of the program: name -> value (names defined twice
    with different values left out)."""
    seen = {}
    for text in plain.values():
        for d in re.finditer(r"\bconstexpr\s+(?:static\s+)?(?:unsigned\s+)?(?:int|int32_t|uint32_t|int16_t|uint8_t|size_t|long)\s+([^;]*);", text):
            for m in re.finditer(r"([A-Za-z_]\w*)\s*=\s*(-?\d+)\b", d.group(1)):
                seen.setdefault(m.group(1), set()).add(int(m.group(2)))
    return {k: v.pop() for k, v in seen.items() if len(v) == 1}


def drawn_kinds(root, functions, plain):
    """{kind: (rel, line)} the drawing hook draws: its own and its callees'
    `case` labels, `kind == K` tests and `kind >= A && kind < A + B` ranges."""
    rel, hook = DRAW_HOOK
    constants = program_constants(plain)

    def value(expr):
        expr = expr.strip()
        if re.fullmatch(r"-?\d+", expr):
            return int(expr)
        if re.fullmatch(r"[\w\s+\-*]+", expr) and set(LUA_NAME.findall(expr)) <= set(constants):
            return int(eval(expr, {"__builtins__": {}}, constants))  # only constants' names and numbers
        return None

    bodies = [(r, body) for name, r, body, _ in functions if name == hook and r == rel]
    if not bodies:
        return {}
    called = {m.group(1) or m.group(2) for m in CALL.finditer(bodies[0][1])} - KEYWORDS
    bodies += [(r, body) for name, r, body, _ in functions if name in called and "case" in body]
    kinds = {}
    for r, body in bodies:
        code = without_texts(plain[r])
        start = code.find(body)
        for m in re.finditer(r"\bcase\s+([\w:]+)\s*:|\bkind\s*==\s*([\w:]+)", body):
            v = value((m.group(1) or m.group(2)).split("::")[-1])
            if v is not None:
                kinds.setdefault(v, (r, code.count("\n", 0, start + m.start()) + 1))
        for m in re.finditer(r"\bkind\s*>=\s*([\w\s+]+?)\s*&&\s*kind\s*<\s*([\w\s+]+?)\s*\)", body):
            lo, hi = value(m.group(1)), value(m.group(2))
            if lo is not None and hi is not None:
                for v in range(lo, hi):
                    kinds.setdefault(v, (r, code.count("\n", 0, start + m.start()) + 1))
    return kinds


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
    why, closing = None, False
    if argv and argv[0] == "--closing":
        closing, argv = True, argv[1:]
    if len(argv) >= 2 and argv[0] == "--why":
        why, argv = argv[1], argv[2:]
    root = os.path.abspath(argv[0] if argv else os.path.join(os.path.dirname(__file__), ".."))
    functions, registered, plain = program_model(root)
    how = senders(functions)
    pages = read_pages(root)
    on_pages = page_calls(pages)
    handled = page_handlers(pages)
    asked = page_kinds(pages)
    by_hooks = hook_reached(root, functions, how, senders.calls, pages)
    script_names = {r[0] for r in registered}

    index = {}  # (name, file) -> [index]
    for i, f in enumerate(functions):
        index.setdefault((f[0], f[1]), []).append(i)
    listed = {}  # entry -> (rel, line, the requests it reaches or None)
    requests = {}  # script name -> the requests it reaches
    for name, function, rel, line in sorted(registered, key=lambda r: (r[2], r[3], r[0])):
        # The bound function is the registrar file's own when it defines one.
        own = index.get((function, rel)) or [i for (n, _), group in index.items() if n == function for i in group]
        sending = [i for i in own if i in how]
        for i in sending:
            requests.setdefault(name, set()).update(requests_of(how, senders.keys, i))
        # A name whose request goes through what a slot's hook calls is the
        # page's slot's own action (its double click, its drop).
        slot = any(j in by_hooks for i in sending for j in road(how, i)[1:])
        if why is not None and (why == name or (why == "all" and name not in on_pages)):
            print(f"{rel}:{line}\t{name}\t" + ("; ".join(chain(functions, how, i) for i in sending) or "sends nothing")
                  + ("\ta page calls it" if name in on_pages else "")
                  + ("\ta page's slot reaches it through its hooks" if slot else ""))
        if name not in on_pages and not slot and name not in listed:
            listed[name] = (rel, line, bool(sending))
    if why is not None:
        return 0
    events = ui_events(root)
    event_names = {e[0] for e in events}
    event_rel = "/".join((PAGE_DIR.replace(os.sep, "/"), EVENT_LIST))
    for name, number, line in events:
        if name not in handled:
            listed.setdefault(f"event {name}", (event_rel, line, False))
    kinds = drawn_kinds(root, functions, plain)
    for kind, (rel, line) in sorted(kinds.items()):
        if kind not in asked:
            listed.setdefault(f"kind {kind}", (rel, line, False))

    _, hook_names = hook_handlers(root, functions)
    input_functions = {f[0] for f in functions if f[1] in INPUT_FILES}

    def reached(what):
        """How a page reaches `what`, or None."""
        if what in event_names:
            return "a page handles it" if what in handled else None
        if what in script_names:
            return "a page calls it" if what in on_pages else None
        k = re.fullmatch(r"kind (\d+)", what)
        if k:
            return "a page asks for it" if int(k.group(1)) in asked else None
        if what in hook_names or what in input_functions:
            return "a hook"
        return None

    kept = read_kept(os.path.join(root, KEPT_FILE))
    sections = readme_sections(root)
    problems = []
    for entry, (rel, line, sends) in sorted(listed.items(), key=lambda kv: (kv[1][:2], kv[0])):
        print(f"{rel}:{line}\t{entry}")
        if entry in kept:
            continue
        if entry.startswith("event "):
            says = f"UI event {entry[6:]} has no handler on any page"
        elif entry.startswith("kind "):
            says = f"draw kind {entry[5:]} is drawn and no page's widget asks for it"
        elif sends:
            says = f"{entry} sends a request and no page calls it"
        else:
            says = f"{entry} is a script name no page calls"
        problems.append(f"{rel}:{line}: {says}: give it a page, or keep it in {KEPT_FILE}")
    for entry, (reason, n) in sorted(kept.items()):
        where = f"{KEPT_FILE}:{n}: {entry}"
        if entry not in listed:
            problems.append(f"{where} is no longer listed: drop its line")
        m = REASON.match(reason)
        if not m:
            problems.append(f"{where}: the reason must be {REASON_KINDS}")
            continue
        kind, what = m.group(1), m.group(2).strip()
        sends = entry in listed and listed[entry][2]
        if kind == "README":
            word = entry.split(" ", 1)[-1] if entry.startswith("event ") else entry
            if what not in sections:
                problems.append(f"{where}: README.md has no section \"{what}\"")
            elif not re.search(r"(?<![\w])" + re.escape(word) + r"(?![\w])", sections[what]):
                problems.append(f"{where}: README.md's \"{what}\" does not name it")
        elif kind == "same":
            target = (what.split()[0] if not what.startswith("kind ") else " ".join(what.split()[:2])).rstrip(":,;")
            if target == entry or not reached(target) or reached(target) == "a hook":
                problems.append(f"{where}: {target} is not what a page reaches")
            elif sends and not (requests.get(entry, set()) & requests.get(target, set())):
                problems.append(f"{where}: {target} does not reach its request "
                                f"({', '.join(sorted(requests.get(entry, ()))) or 'none'}; {target}: "
                                f"{', '.join(sorted(requests.get(target, ()))) or 'none'})")
        elif kind == "met":
            target = what.split()[0].rstrip(":,;")
            if target == entry or not reached(target):
                problems.append(f"{where}: {target} is not a script name a page calls, a UI event a page handles or a hook")
        elif kind == "toolkit" and sends:
            problems.append(f"{where}: it sends a request, which no page-author helper does")
        elif kind == "open" and closing:
            problems.append(f"{where} is still open: give it its page, or keep it with another reason")
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
