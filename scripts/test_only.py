#!/usr/bin/env python3
"""Lists the functions of the program that nothing in the program calls.

Usage: python3 scripts/test_only.py [ROOT]

Every function defined in the program's folders is looked up in the program
code and in content/ (outside content/testserver), its own declarations and
definitions aside. One that turns up there nowhere is listed, whether tests/,
content/testserver, fuzz/, bench/ or tools/ use it or nothing does at all:

    path:line<TAB>name<TAB>program 0<TAB>tests M

A member function is named Class::Name and told apart from a same-named
function of another class where the call shows whose it is: a qualified call
(Class::Name), a call on `this`, an unqualified call inside a member function,
or a call on a variable, member or function result whose declared type is one
class. A call through a class counts for its own or inherited function and for
every override below it (a virtual call reaches them all); a call whose object
does not show its class counts for every function of that name.

A C++ string counts as a use only when it is the name whole (a symbol or
script-name lookup, as the display libraries' exports are found), never a word
inside a text (a log line, a key-name table). Script text (content/) counts
word by word: its strings are script too. Comments never count. Return types
may be templates with commas (std::map<int, T> Name()).

A listed name must be kept in scripts/test_only_kept.txt as `name<TAB>reason`
(name: Name, or Class::Name when the other functions of that name are used),
the reason `README` (the README's "What the client does not do" names it),
`seam` (a test seam), `unused: <why>` or `open: <issue title>` (work under
way gives it its caller). The script exits 1 on a listed name
that is not kept, a kept name no longer listed, or a `README` name the section
lacks. Standard library only; it reads files, builds nothing.
"""
import bisect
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
NOT_DECL_WORDS = KEYWORDS - {"template", "typename", "operator", "noexcept"}

TOKEN = re.compile(r"[A-Za-z_]\w*")
DEF_START = re.compile(r"(?<![\w.>])((?:~?[A-Za-z_]\w*::)*)(~?[A-Za-z_]\w*)\s*\(")
TAIL = re.compile(r"\s*(?:(?:const|override|final|noexcept(?:\([^)]*\))?|volatile|&&|&)\s*)*(?:->\s*[^{;]+?)?\s*([{:;=])")
CLASS_HEAD = re.compile(r"\b(class|struct|union)\s+(?:\[\[[^\]]*\]\]\s*)?(?:[A-Z_][A-Z0-9_]*\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?(:[^{;()]*)?\{")
NAMESPACE_HEAD = re.compile(r"\bnamespace\s+((?:\w+::)*\w+)\s*\{")
# Literals of C++: raw strings, strings and characters (a quote after a
# digit is a digit separator, 1'000).
CXX_LITERAL = re.compile(r'(?<![\w])R"([^(\s"]{0,16})\((.*?)\)\1"|"(?:\\.|[^"\\\n])*"|(?<![\w\'])\'(?:\\.|[^\'\\\n])*\'', re.S)
CXX_COMMENT = re.compile(r'(?<![\w])R"([^(\s"]{0,16})\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|(?<![\w\'])\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/', re.S)
LUA_COMMENT = re.compile(r"--\[(=*)\[.*?\]\1\]|--[^\n]*", re.S)
# After a class's name: "Type* name", "Type<...> const& name" (the name of what it declares).
DECL_AFTER_TYPE = re.compile(r"\s*(?:<[^;{}()]*?>)?\s*(?:const\b\s*)?[*&]*\s*(?:const\b\s*)?[*&]*\s*([A-Za-z_]\w*)\s*[;,=)\[{(]")
# After a class named as a template argument: "unique_ptr<Type> name".
DECL_AFTER_ARG = re.compile(r"\s*(?:const\b\s*)?[*&]*\s*>\s*(?:const\b\s*)?[*&]*\s*([A-Za-z_]\w*)\s*[;,=)\[{(]")


def blank(s):
    return re.sub(r"[^\n]", " ", s)


def strip_comments(text, lua):
    """Comments become spaces (newlines kept), so line numbers hold."""
    if lua:
        return LUA_COMMENT.sub(lambda m: blank(m.group(0)), text)
    def keep_literals(m):
        s = m.group(0)
        return s if s[0] in "\"'R" else blank(s)
    return CXX_COMMENT.sub(keep_literals, text)


def split_literals(text):
    """The code with every literal's inside blanked, and the strings (start, content)."""
    strings = []
    def blank_inside(m):
        s = m.group(0)
        if s[0] == "R":
            strings.append((m.start(), m.group(2)))
            return "R" + blank(s[1:])
        if s[0] == '"':
            strings.append((m.start(), s[1:-1]))
        return s[0] + blank(s[1:-1]) + s[-1]
    return CXX_LITERAL.sub(blank_inside, text), strings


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


class Source:
    """One file: its text without comments and, for C++, without literals."""

    def __init__(self, rel, text):
        self.rel = rel
        self.kind = kind_of(rel)
        self.code_file = rel.endswith(CODE_EXT)
        text = strip_comments(text, rel.endswith(".lua"))
        if self.code_file:
            self.code, self.strings = split_literals(text)
        else:
            # Script and data: every word counts, strings included (they hold script).
            self.code, self.strings = text, []
        self.newlines = [i for i, c in enumerate(self.code) if c == "\n"]
        self.classes = []     # (start, end, name) of class bodies
        self.bodies = []      # (start, end, class or None) of function bodies
        self.namespaces = set()
        self.class_starts, self.body_starts = [], []

    def line_of(self, pos):
        return bisect.bisect_left(self.newlines, pos) + 1

    def line_start(self, pos):
        return self.code.rfind("\n", 0, pos) + 1


def read_tree(root):
    files = []
    for top in PROGRAM_DIRS + TEST_DIRS + ("content",):
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
            for f in sorted(filenames):
                if not (f.endswith(CODE_EXT) or f.endswith(CONTENT_EXT)):
                    continue
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                if kind_of(rel) is None:
                    continue
                try:
                    with open(path, encoding="utf-8", errors="replace") as fh:
                        files.append(Source(rel, fh.read()))
                except OSError:
                    continue
    return files


def without_template_args(s):
    """Template argument lists emptied: "std::map<int, T>&" -> "std::map<>&"."""
    prev = None
    while prev != s:
        prev = s
        s = re.sub(r"<[^<>]*>", "<>", s)
    return s


def prefix_is_declaration(prefix):
    """True when the text before a name on its line reads as a return type."""
    prefix = prefix.strip()
    if not prefix:
        return False
    if re.match(r"template\s*<", prefix):
        return True
    prefix = without_template_args(prefix).replace("<>", "")
    if any(c in prefix for c in "=(){};,!?|+-/%^<>"):
        # "<" left over is a comparison, not a template.
        return False
    words = TOKEN.findall(prefix)
    if not words or any(w in NOT_DECL_WORDS for w in words):
        return False
    return prefix[-1] in "*&>" or prefix[-1].isalnum() or prefix[-1] == "_"


def match_close(code, i, open_c, close_c):
    """From the opener at i, the index after its partner, or -1."""
    depth = 0
    n = len(code)
    while i < n:
        c = code[i]
        if c == open_c:
            depth += 1
        elif c == close_c:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return -1


def skip_parens(code, i):
    """From the '(' at i, the index after its matching ')', or -1 (a ';' or '}' first)."""
    depth = 0
    n = len(code)
    while i < n:
        c = code[i]
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return i + 1
        elif c in ";}" and depth <= 1:
            return -1
        i += 1
    return -1


MACRO_CALL = re.compile(r"\b[A-Z][A-Z0-9_]{2,}\s*\(")


def innermost(ranges, starts, pos):
    """The innermost of the sorted (start, end, value) ranges that holds pos, or None."""
    i = bisect.bisect_right(starts, pos) - 1
    while i >= 0:
        start, end, value = ranges[i]
        if pos < end:
            return ranges[i]
        i -= 1
    return None


class Tree:
    def __init__(self, files):
        self.files = files
        self.bases = {}        # class -> set of base class names
        self.namespaces = set()
        self.defs = {}         # (class or None, name) -> (rel, line) of its first definition
        self.by_name = {}      # name -> set of classes (None: a free function)
        self.returns = {}      # (class or None, name) -> return type text
        for f in files:
            if f.code_file:
                self.scan_classes(f)
        self.derived = {}
        for c, bs in self.bases.items():
            for b in bs:
                self.derived.setdefault(b, set()).add(c)
        for f in files:
            if f.code_file:
                self.scan_definitions(f)
        self.var_types = {}    # identifier -> set of classes it is declared with
        for f in files:
            if f.code_file and f.kind == "program":
                for name, types in self.declared_types(f).items():
                    self.var_types.setdefault(name, set()).update(types)

    # -- classes -------------------------------------------------------
    def scan_classes(self, f):
        code = f.code
        for m in NAMESPACE_HEAD.finditer(code):
            for part in m.group(1).split("::"):
                self.namespaces.add(part)
        for m in CLASS_HEAD.finditer(code):
            if m.group(0).startswith("enum"):
                continue
            before = code[max(0, m.start() - 6):m.start()]
            if before.rstrip().endswith("enum"):
                continue
            name = m.group(2)
            start = m.end() - 1
            end = match_close(code, start, "{", "}")
            if end < 0:
                continue
            f.classes.append((start, end, name))
            bases = self.bases.setdefault(name, set())
            if m.group(3):
                for b in re.split(r",(?![^<]*>)", m.group(3)[1:]):
                    b = without_template_args(b)
                    words = [w for w in TOKEN.findall(b.replace("<>", "")) if w not in ("public", "protected", "private", "virtual")]
                    if words:
                        bases.add(words[-1])
        f.classes.sort()
        f.class_starts = [r[0] for r in f.classes]

    def ancestors(self, c):
        seen, todo = [], [c]
        while todo:
            x = todo.pop(0)
            if x in seen:
                continue
            seen.append(x)
            todo.extend(sorted(self.bases.get(x, ())))
        return seen

    def descendants(self, c):
        seen, todo = set(), [c]
        while todo:
            x = todo.pop()
            for d in self.derived.get(x, ()):
                if d not in seen:
                    seen.add(d)
                    todo.append(d)
        return seen

    # -- definitions ---------------------------------------------------
    def scan_definitions(self, f):
        code = f.code
        for m in DEF_START.finditer(code):
            name = m.group(2)
            if name in KEYWORDS or name.isupper() or name.startswith("~"):
                continue
            line_start = f.line_start(m.start())
            prefix = code[line_start:m.start()]
            if not prefix_is_declaration(prefix):
                continue
            end = skip_parens(code, m.end() - 1)
            if end < 0:
                continue
            t = TAIL.match(code, end)
            if not t or t.group(1) not in "{:":
                continue
            if t.group(1) == ":" and code.startswith("::", t.end() - 1):
                continue
            quals = [q for q in m.group(1).split("::") if q]
            if quals:
                cls = quals[-1] if quals[-1] not in self.namespaces or quals[-1] in self.bases else None
            else:
                inside = innermost(f.classes, f.class_starts, m.start())
                cls = inside[2] if inside else None
            # The body: from the '{' after the parameters (past an initializer list).
            body_at = code.find("{", t.end() - 1)
            body_end = match_close(code, body_at, "{", "}") if body_at >= 0 else -1
            if body_end > 0:
                f.bodies.append((body_at, body_end, (cls, name)))
            if f.kind != "program":
                continue
            key = (cls, name)
            if key not in self.defs:
                self.defs[key] = (f.rel, f.line_of(m.start()))
                self.returns[key] = prefix
            self.by_name.setdefault(name, set()).add(cls)
        f.bodies.sort()
        f.body_starts = [r[0] for r in f.bodies]

    # -- declared types --------------------------------------------------
    def classes_in(self, type_text, args):
        """The known classes a declared type names: the type itself or its one template argument."""
        out = set()
        last = type_text.split("::")[-1]
        if last in self.bases:
            out.add(last)
        elif args:
            inner = [w for w in TOKEN.findall(args) if w in self.bases]
            if len(inner) == 1:
                out.add(inner[0])
        return out

    def declared_types(self, f):
        found = {}
        code = f.code
        for m in TOKEN.finditer(code):
            cls = m.group(0)
            if cls not in self.bases:
                continue
            d = DECL_AFTER_TYPE.match(code, m.end())
            if not d and code[max(0, m.start() - 12):m.start()].rstrip().endswith("<"):
                d = DECL_AFTER_ARG.match(code, m.end())
            if d and d.group(1) not in KEYWORDS and d.group(1) not in self.bases:
                found.setdefault(d.group(1), set()).add(cls)
        return found

    # -- uses ------------------------------------------------------------
    def object_classes(self, f, local, pos, enclosing):
        """The classes the object before "." or "->" at pos is declared with (empty: not shown)."""
        code = f.code
        i = pos
        while i > 0 and code[i - 1] in " \t\n":
            i -= 1
        if code[i - 1] == ")":
            # A call's result: the return type of the function called.
            depth, j = 0, i - 1
            while j >= 0:
                if code[j] == ")":
                    depth += 1
                elif code[j] == "(":
                    depth -= 1
                    if depth == 0:
                        break
                j -= 1
            m = re.search(r"(?:(\w+)\s*(?:\.|->|::)\s*)?(\w+)\s*$", code[max(0, j - 80):j])
            if not m:
                return set()
            callee = m.group(2)
            owners = self.by_name.get(callee, set())
            types = set()
            for owner in owners:
                ret = self.returns.get((owner, callee), "")
                ret = re.sub(r"\b(const|static|inline|virtual|constexpr|explicit|friend)\b", " ", ret)
                args = re.search(r"<(.*)>", ret)
                base = re.sub(r"<.*>", "", ret).replace("*", " ").replace("&", " ").split()
                if base:
                    types |= self.classes_in(base[-1], args.group(1) if args else None)
            return types if len(types) == 1 else set()
        m = re.search(r"(\w+)\s*$", code[max(0, i - 64):i])
        if not m:
            return set()
        var = m.group(1)
        before = code[max(0, i - 64):i - len(var)].rstrip()
        if var == "this":
            return {enclosing} if enclosing else set()
        if before.endswith(".") or before.endswith("->") or before.endswith("::"):
            # a.b.Name(): the member b, found by its declarations anywhere.
            types = self.var_types.get(var, set())
            return types if len(types) == 1 else set()
        types = local.get(var) or self.var_types.get(var, set())
        return types if len(types) == 1 else set()

    def targets(self, cls, name):
        """The functions a call of name through class cls may run."""
        out = set()
        for a in self.ancestors(cls):
            if (a, name) in self.defs:
                out.add((a, name))
                break
        for d in self.descendants(cls):
            if (d, name) in self.defs:
                out.add((d, name))
        return out

    def all_of(self, name):
        return {(c, name) for c in self.by_name.get(name, ())}

    def count_uses(self):
        program, tests = {}, {}
        for f in self.files:
            counts = program if f.kind == "program" else tests
            if not f.code_file:
                for m in TOKEN.finditer(f.code):
                    for key in self.all_of(m.group(0)):
                        counts[key] = counts.get(key, 0) + 1
                continue
            for _, s in f.strings:
                for key in self.all_of(s):
                    counts[key] = counts.get(key, 0) + 1
            local = self.declared_types(f)
            code = f.code
            for m in TOKEN.finditer(code):
                name = m.group(0)
                if name not in self.by_name:
                    continue
                line_start = f.line_start(m.start())
                prefix = code[line_start:m.start()]
                after = code[m.end():m.end() + 40].lstrip()
                qual = re.search(r"((?:~?\w+\s*::\s*)*)$", prefix)
                bare = prefix[:qual.start()] if qual else prefix
                if f.kind == "program" and after.startswith("(") and prefix_is_declaration(bare):
                    continue  # its own declaration or definition
                for key in self.resolve(f, local, m.start(), name, prefix, qual.group(1) if qual else ""):
                    counts[key] = counts.get(key, 0) + 1
        return program, tests

    def resolve(self, f, local, pos, name, prefix, qualifier):
        found = self.resolve_call(f, local, pos, name, prefix, qualifier)
        # A function calling itself is no caller of it.
        body = innermost(f.bodies, f.body_starts, pos)
        if body:
            found.discard(body[2])
        return found

    def resolve_call(self, f, local, pos, name, prefix, qualifier):
        body = innermost(f.bodies, f.body_starts, pos)
        inside = innermost(f.classes, f.class_starts, pos)
        enclosing = body[2][0] if body and body[2][0] else (inside[2] if inside else None)
        # Inside a macro's arguments the call's object is the macro's secret.
        macro = None
        for macro in MACRO_CALL.finditer(prefix):
            pass
        if macro and prefix.count("(", macro.end() - 1) > prefix.count(")", macro.end() - 1):
            return self.all_of(name)
        quals = [q.strip() for q in qualifier.split("::") if q.strip()]
        if quals:
            q = quals[-1]
            if q in self.bases:
                found = self.targets(q, name)
                return found or self.all_of(name)
            if (None, name) in self.defs:
                return {(None, name)}
            return self.all_of(name)
        stripped = prefix.rstrip()
        if stripped.endswith(".") or stripped.endswith("->"):
            at = len(stripped) - (1 if stripped.endswith(".") else 2)
            classes = self.object_classes(f, local, f.line_start(pos) + at, enclosing)
            if classes:
                found = set()
                for c in classes:
                    found |= self.targets(c, name)
                return found or self.all_of(name)
            return self.all_of(name)
        # An unqualified name: the enclosing class's own (or inherited) function
        # and its overrides, else the free function of that name.
        if enclosing:
            found = self.targets(enclosing, name)
            if found:
                return found
        if (None, name) in self.defs:
            return {(None, name)}
        return self.all_of(name)


# Shared with scripts/page_actions.py.
blank_comments = strip_comments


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


def display_name(key):
    cls, name = key
    return f"{cls}::{name}" if cls else name


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    tree = Tree(read_tree(root))
    program, tests = tree.count_uses()

    listed = []
    for key, (rel, line) in tree.defs.items():
        if program.get(key, 0) == 0:
            listed.append((rel, line, display_name(key), key, tests.get(key, 0)))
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
    used_keeps = set()
    for rel, line, shown, key, t in listed:
        print(f"{rel}:{line}\t{shown}\tprogram 0\ttests {t}")
        if shown in kept:
            used_keeps.add(shown)
        elif key[1] in kept and all(program.get(k, 0) == 0 for k in tree.all_of(key[1])):
            used_keeps.add(key[1])
        else:
            problems.append(f"{rel}:{line}: {shown} is called by nothing in the program and is not kept in {KEPT_FILE}")
    for name, (reason, n) in sorted(kept.items()):
        if name not in used_keeps:
            problems.append(f"{KEPT_FILE}:{n}: {name} is no longer listed: drop its line")
        bare = name.split("::")[-1]
        if reason == "README":
            if not re.search(r"\b" + re.escape(bare) + r"\b", readme_section):
                problems.append(f"{KEPT_FILE}:{n}: {name} is kept for the README, whose section does not name it")
        elif reason != "seam" and not any(reason.startswith(k) and reason[len(k):].strip() for k in ("unused:", "open:")):
            problems.append(f"{KEPT_FILE}:{n}: {name}: the reason must be README, seam, 'unused: <why>' or 'open: <issue title>'")
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
