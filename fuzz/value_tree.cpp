// Fuzzes the value tree: the bytes steer a small generator of Lua source that
// builds tables of every shape (mixed keys, odd numbers, functions, booleans,
// cycles, deep chains), the host runs it, and the tree reads, walks and writes
// the result back. The host's stack must end as it started.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "ui/script/script_host.h"
#include "ui/script/script_value.h"

namespace {

// Turns the input into one Lua chunk that assigns the global t, runs it in a fresh host and reads
// t back as several node types. A single Gen is passed by reference through the generator
// functions, which take bytes from its cursor and append to its text. Next yields 0 after the last
// byte, so an open table takes no more fields and Value falls back to the number 0. Value must run
// before Statements, because the statements extend the t it assigned. Walk then visits each tree
// that was read.
struct Gen {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    std::string out;
    uint8_t Next() { return at < size ? data[at++] : 0; }
    bool More() const { return at < size; }
};

const char* const kNumbers[] = {"0", "1", "-1", "2.5", "-2.7", "1.5", "0/0", "1/0", "-1/0", "1e300",
                                "-1e300", "2147483647", "2147483648", "4294967295", "4294967296",
                                "-2147483649", "9.3e18", "0x7fffffff", "1e-300", "-0"};
const char* const kNames[] = {"a", "b", "x", "children", "Btn", "btn", "10", "2", "n", "UI"};

// Writes up to 11 arbitrary bytes as decimal escapes, so quotes, newlines and zero bytes cannot
// break the literal. The escapes need no padding: what follows one is a backslash or the closing
// quote, never a digit that Lua would join to it.
void Str(Gen& g) {
    int n = g.Next() % 12;
    g.out += '"';
    for (int i = 0; i < n; ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\%d", g.Next());
        g.out += buf;
    }
    g.out += '"';
}

void Value(Gen& g, int depth);

// Writes the expression inside the brackets of a field. The fallback can yield nil, and the number
// table holds 0/0; Lua refuses both as keys, so such a program fails when it runs.
void Key(Gen& g, int depth) {
    switch (g.Next() % 6) {
        case 0: g.out += std::to_string(static_cast<int8_t>(g.Next())); break;
        case 1: g.out += kNumbers[g.Next() % (sizeof kNumbers / sizeof *kNumbers)]; break;
        case 2: Str(g); break;
        case 3: g.out += g.Next() & 1 ? "true" : "false"; break;
        case 4: g.out += '\''; g.out += kNames[g.Next() % 10]; g.out += '\''; break;
        default: Value(g, depth + 1); break;
    }
}

void Value(Gen& g, int depth) {
    uint8_t kind = g.Next() % 11;
    // Bounds the recursion: tables are kinds 6 to 9, so one opened at depth 12 gets only scalars
    // as its values, at depth 13.
    if (depth > 12 && kind >= 6) kind = 0;
    switch (kind) {
        case 0: g.out += std::to_string(static_cast<int16_t>(g.Next() | (g.Next() << 8))); break;
        case 1: g.out += kNumbers[g.Next() % (sizeof kNumbers / sizeof *kNumbers)]; break;
        case 2: Str(g); break;
        case 3: g.out += "'" + std::to_string(g.Next()) + "'"; break;
        case 4: g.out += g.Next() & 1 ? "true" : "false"; break;
        case 5: g.out += g.Next() & 1 ? "print" : "function() end"; break;
        case 10: g.out += "nil"; break;
        default: {
            g.out += '{';
            int fields = g.Next() % 7;
            for (int i = 0; i < fields && g.More(); ++i) {
                switch (g.Next() % 3) {
                    case 0: Value(g, depth + 1); break;
                    case 1: g.out += '['; Key(g, depth); g.out += "]="; Value(g, depth + 1); break;
                    default: {
                        const char* name = kNames[g.Next() % 10];
                        // A digit cannot start a bare field name, so "10" and "2" are written as
                        // x.
                        g.out += (name[0] >= '0' && name[0] <= '9') ? "x" : name;
                        g.out += '=';
                        Value(g, depth + 1);
                        break;
                    }
                }
                g.out += ',';
            }
            g.out += '}';
        }
    }
}

// Extra statements that make cycles and deep chains the constructors cannot.
void Statements(Gen& g) {
    // Up to three statements follow. Each tests the type of t first, since Value may have made it
    // a scalar.
    int n = g.Next() % 4;
    for (int i = 0; i < n; ++i) {
        switch (g.Next() % 4) {
            case 0: g.out += "\nif type(t)=='table' then t.self = t end"; break;
            case 1: g.out += "\nif type(t)=='table' then t[1] = t end"; break;
            case 2:
                // The count reaches 510 (255 * 2), each pass hanging a new table under the last
                // one's n.
                g.out += "\nif type(t)=='table' then local x = t for i = 1, " + std::to_string(g.Next() * 2) +
                         " do x.n = {" + (g.Next() & 1 ? "1" : "") + "} x = x.n end end";
                break;
            default: g.out += "\nif type(t)=='table' then t.UI = {children = {t}} end"; break;
        }
    }
}

// Aborts on a null node or one nested too deep, so a cyclic t has to come back as a tree of
// bounded depth. The getters are called whatever the contents, and their results are dropped.
void Walk(const ScriptValue* v, int depth) {
    if (!v || depth > ScriptValue::kMaxDepth + 2) std::abort();
    switch (v->GetType()) {
        case ScriptHost::kTypeNumber: {
            auto* n = static_cast<const ScriptNumber*>(v);
            (void)n->GetInt();
            (void)n->GetFloat();
            break;
        }
        case ScriptHost::kTypeList: {
            auto* l = static_cast<const ScriptList*>(v);
            int a, b, c, d;
            l->GetQuad(a, b, c, d);
            (void)l->GetColor();
            std::string texts[4];
            float floats[4];
            l->GetStrings(texts, 4);
            l->GetFloats(floats, 4);
            for (int i = 0; i < l->GetCount(); ++i) Walk(l->GetAt(i), depth + 1);
            break;
        }
        case ScriptHost::kTypeTable: {
            auto* t = static_cast<const ScriptTable*>(v);
            (void)t->GetIntOf("x");
            (void)t->GetStringOf("a");
            for (const auto& [name, child] : t->GetChildren()) Walk(child.get(), depth + 1);
            break;
        }
        default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ClientLog::ResetErrorTexts();
    Gen g{data, size, 0, {}};
    g.out = "t = ";
    Value(g, 0);
    Statements(g);

    ScriptHost host;
    lua_State* L = host.GetLuaState();
    // YX_FUZZ_PRINT=1 shows the generated programs and whether they ran.
    int ran = host.DoString(g.out.c_str());
    if (std::getenv("YX_FUZZ_PRINT")) std::printf("%d: %s\n", ran, g.out.c_str());

    // The same global is read as table, list, number and string, whatever type it really has, so
    // mismatched reads are exercised too.
    ScriptTable table("t");
    table.ReadGlobal(host);
    Walk(&table, 0);
    ScriptList list("t");
    list.ReadGlobal(host);
    Walk(&list, 0);
    ScriptNumber number("t");
    number.ReadGlobal(host);
    ScriptString text("t");
    text.ReadGlobal(host);
    // A path that finds nothing is accepted. The set includes a numeric-looking segment and an
    // empty one.
    for (const char* path : {"t", "t.x", "t.a.b", "t.UI.children", "t.n.n.n", "t.10", "t..x"}) {
        auto node = ReadScriptPath(host, path);
        if (node) Walk(node.get(), 0);
    }
    if (lua_gettop(L) != 0) std::abort();

    // Write the trees back and read them again: the shapes must survive.
    table.WriteGlobal(host);
    list.WriteGlobal(host);
    ScriptTable again("t");
    again.ReadGlobal(host);
    Walk(&again, 0);
    if (lua_gettop(L) != 0) std::abort();
    return 0;
}
