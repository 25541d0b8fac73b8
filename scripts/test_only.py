#!/usr/bin/env python3
"""Lists the functions of the program that only tests reach.

Usage: python3 scripts/test_only.py [ROOT]

Every function defined in the program's folders is looked up by name in the
program code and in content/ (outside content/testserver), its own
declarations and definitions aside. One whose name turns up there nowhere but
is used by tests/, content/testserver, fuzz/, bench/ or tools/ is listed:

    path:line<TAB>name<TAB>program N<TAB>tests M

A listed name must be kept in scripts/test_only_kept.txt as `name<TAB>reason`,
the reason `README` (the README's "What the client does not do" names it),
`seam` (a test seam) or `unused: <why>`. The script exits 1 on a listed name
that is not kept, a kept name no longer listed, or a `README` name the section
lacks. Comments do not count as uses; strings do (script names are bound as
strings). Standard library only; it reads files, builds nothing.
"""
import os
import re
import sys

PROGRAM_DIRS = ("app", "core", "display", "gfx", "ui", "world", "net", "gameapi", "features", "voice", "platform")
TEST_DIRS = ("tests", "fuzz", "bench", "tools")
CODE_EXT = (".cpp", ".cc", ".c", ".h", ".hpp", ".inl")
CONTENT_EXT = (".lua", ".tsv", ".txt", ".xml", ".scn", ".cfg", ".ini")
KEPT_FILE = os.path.join("scripts", "test_only_kept.txt")
README_SECTION = "## What the client does not do"

KEYWORDS = set("""
if for while switch return sizeof alignof decltype catch static_assert new delete throw
else case do goto typeid noexcept defined operator template typename using namespace
co_return co_await co_yield assert static_cast dynamic_cast const_cast reinterpret_cast
""".split())
# Words that may stand before a function's name in its declaration.
DECL_WORDS = set("""
static inline virtual constexpr explicit friend extern const volatile unsigned signed
struct class enum typename template auto void bool char short int long float double
override final noexcept mutable thread_local consteval constinit
""".split())
NOT_DECL_WORDS = KEYWORDS - {"template", "typename", "operator", "noexcept"}

TOKEN = re.compile(r"[A-Za-z_]\w*")
CXX_COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
LUA_COMMENT = re.compile(r"--\[\[.*?\]\]|--[^\n]*", re.S)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"')
DEF_START = re.compile(r"(?<![\w.>])((?:~?[A-Za-z_]\w*::)*)(~?[A-Za-z_]\w*)\s*\(")


def blank_comments(text, lua):
    """Comments become spaces (newlines kept), so line numbers hold."""
    def blank(m):
        return re.sub(r"[^\n]", " ", m.group(0))
    if lua:
        return LUA_COMMENT.sub(blank, text)
    # Keep strings whole: a "//" inside one is not a comment.
    out, pos = [], 0
    pattern = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/', re.S)
    for m in pattern.finditer(text):
        out.append(text[pos:m.start()])
        s = m.group(0)
        out.append(s if s[0] in "\"'" else blank(m))
        pos = m.end()
    out.append(text[pos:])
    return "".join(out)


def kind_of(rel):
    top = rel.split("/", 1)[0]
    if top in PROGRAM_DIRS:
        return "program"
    if rel.startswith("content/testserver/"):
        return "tests"
    if top == "content":
        return "program"
    if top in TEST_DIRS:
        return "tests"
    return None


def read_tree(root):
    files = {}
    for top in PROGRAM_DIRS + TEST_DIRS + ("content",):
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = [d for d in dirnames if not d.startswith(".")]
            for f in filenames:
                if not (f.endswith(CODE_EXT) or f.endswith(CONTENT_EXT)):
                    continue
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                if kind_of(rel) is None:
                    continue
                try:
                    with open(path, encoding="utf-8", errors="replace") as fh:
                        text = fh.read()
                except OSError:
                    continue
                files[rel] = blank_comments(text, f.endswith(".lua"))
    return files


def prefix_is_declaration(prefix):
    """True when the text before a name on its line reads as a return type."""
    prefix = prefix.strip()
    if not prefix:
        return False
    if any(c in prefix for c in "=(){};,!?|+-/%^") and not prefix.startswith("template"):
        return False
    words = TOKEN.findall(prefix)
    if not words or any(w in NOT_DECL_WORDS for w in words):
        return False
    return prefix[-1] in "*&>" or prefix[-1].isalnum() or prefix[-1] == "_"


def skip_parens(text, i):
    """From the '(' at i, the index after its matching ')', or -1."""
    depth = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return i + 1
        elif c in ";{}" and depth <= 1 and c != "{":
            return -1
        i += 1
    return -1


TAIL = re.compile(r"\s*(?:(?:const|override|final|noexcept(?:\([^)]*\))?|volatile|&&|&)\s*)*(?:->\s*[^{;]+?)?\s*([{:;=])")


def definition_matches(text):
    """For each function defined in text, declarations aside: the match of
    its name (group 2), the index after its parameters and the match of
    what follows them (group 1 "{", or ":" before a constructor's
    initialisers)."""
    for m in DEF_START.finditer(text):
        name = m.group(2)
        if name in KEYWORDS or name.isupper() or name.startswith("~"):
            continue
        line_start = text.rfind("\n", 0, m.start()) + 1
        if not prefix_is_declaration(text[line_start:m.start()]):
            continue
        end = skip_parens(text, m.end() - 1)
        if end < 0:
            continue
        t = TAIL.match(text, end)
        if not t or t.group(1) not in "{:":
            continue
        if t.group(1) == ":" and text.startswith("::", t.end() - 1):
            continue
        yield m, end, t


def definitions(rel, text):
    """(name, line) of each function defined in text, declarations aside."""
    return [(m.group(2), text.count("\n", 0, m.start()) + 1) for m, _, _ in definition_matches(text)]


def read_kept(path):
    """name -> (reason, line) of a kept file (`name<TAB>reason` lines, '#'
    comments); empty when the file is missing."""
    kept = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as fh:
            for n, raw in enumerate(fh, 1):
                raw = raw.rstrip("\n")
                if not raw.strip() or raw.startswith("#"):
                    continue
                name, _, reason = raw.partition("\t")
                kept[name.strip()] = (reason.strip(), n)
    return kept


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    files = read_tree(root)

    defined = {}  # name -> (rel, line) of its first definition
    for rel in sorted(files):
        if kind_of(rel) != "program" or not rel.endswith(CODE_EXT):
            continue
        for name, line in definitions(rel, files[rel]):
            defined.setdefault(name, (rel, line))

    program, tests = {}, {}
    for rel, text in files.items():
        counts = program if kind_of(rel) == "program" else tests
        code = rel.endswith(CODE_EXT)
        lines = None
        for m in TOKEN.finditer(text):
            name = m.group(0)
            if name not in defined:
                continue
            if counts is program and code:
                # A declaration or definition of the name is not a use.
                if lines is None:
                    lines = text
                line_start = lines.rfind("\n", 0, m.start()) + 1
                prefix = lines[line_start:m.start()]
                after = lines[m.end():m.end() + 40].lstrip()
                qual = re.search(r"((?:~?\w+::)*)$", prefix)
                bare = prefix[:qual.start()] if qual else prefix
                if after.startswith("(") and prefix_is_declaration(bare):
                    continue
            counts[name] = counts.get(name, 0) + 1

    listed = []
    for name, (rel, line) in defined.items():
        p, t = program.get(name, 0), tests.get(name, 0)
        if p == 0 and t > 0:
            listed.append((rel, line, name, p, t))
    listed.sort()

    kept = read_kept(os.path.join(root, KEPT_FILE))

    readme_section = ""
    readme = os.path.join(root, "README.md")
    if os.path.exists(readme):
        with open(readme, encoding="utf-8") as fh:
            text = fh.read()
        start = text.find(README_SECTION)
        if start >= 0:
            end = text.find("\n## ", start + len(README_SECTION))
            readme_section = text[start:end if end >= 0 else len(text)]

    problems = []
    listed_names = set()
    for rel, line, name, p, t in listed:
        listed_names.add(name)
        print(f"{rel}:{line}\t{name}\tprogram {p}\ttests {t}")
        if name not in kept:
            problems.append(f"{rel}:{line}: {name} is used only by tests and is not kept in {KEPT_FILE}")
    for name, (reason, n) in sorted(kept.items()):
        if name not in listed_names:
            problems.append(f"{KEPT_FILE}:{n}: {name} is no longer listed: drop its line")
        if reason == "README":
            if not re.search(r"\b" + re.escape(name) + r"\b", readme_section):
                problems.append(f"{KEPT_FILE}:{n}: {name} is kept for the README, whose section does not name it")
        elif reason != "seam" and not (reason.startswith("unused:") and reason[7:].strip()):
            problems.append(f"{KEPT_FILE}:{n}: {name}: the reason must be README, seam or 'unused: <why>'")
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
