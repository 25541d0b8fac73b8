// scripts/test_only.py on a small tree of its own: which functions it lists
// as called by nothing in the program, and what the kept file must say.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/test_support.h"

namespace {

struct GuardRun {
    int rc = -1;
    std::set<std::string> listed;  // the names of its listing
    std::string out, err;
};

GuardRun RunGuard(const yxtest::TempDir& tree) {
    GuardRun r;
    const std::string cmd = "python3 '" + (yxtest::SourceDir() / "scripts/test_only.py").string() + "' '" + tree.str() +
                            "' >'" + (tree / "out.txt").string() + "' 2>'" + (tree / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = yxtest::ReadFile(tree / "out.txt");
    r.err = yxtest::ReadFile(tree / "err.txt");
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a != std::string::npos && b != std::string::npos) r.listed.insert(line.substr(a + 1, b - a - 1));
    }
    return r;
}

// A program with a widget base and its override, a region map whose
// debug drawing shares the widget's name, a bridge whose Lock shares a word
// with a key-name table, a log line that names its function, template
// return types, a display export found by its name, and tests that call
// what the program does not.
void WriteTree(const yxtest::TempDir& t) {
    yxtest::WriteFile(t / "ui/widget/widget.h",
                      "#pragma once\n"
                      "class WIDGET {\n"
                      "public:\n"
                      "    virtual ~WIDGET();\n"
                      "    virtual void DrawDebug();\n"
                      "    virtual void Draw();\n"
                      "    void Paint();\n"
                      "};\n");
    yxtest::WriteFile(t / "ui/widget/widget.cpp",
                      "#include \"ui/widget/widget.h\"\n"
                      "void WIDGET::DrawDebug() {}\n"
                      "void WIDGET::Draw() {}\n"
                      "// The base draws, then its outline: an unqualified call reaches the overrides.\n"
                      "void WIDGET::Paint() {\n"
                      "    Draw();\n"
                      "}\n"
                      "void PaintAll(WIDGET* w) { w->DrawDebug(); w->Paint(); }\n");
    yxtest::WriteFile(t / "ui/classes/label.h",
                      "#pragma once\n"
                      "#include \"ui/widget/widget.h\"\n"
                      "class LABEL : public WIDGET {\n"
                      "public:\n"
                      "    void Draw() override;\n"
                      "};\n");
    yxtest::WriteFile(t / "ui/classes/label.cpp", "#include \"ui/classes/label.h\"\nvoid LABEL::Draw() {}\n");
    yxtest::WriteFile(t / "gfx/path/region_map.h",
                      "#pragma once\n"
                      "#include <map>\n"
                      "#include <string>\n"
                      "class RegionMap {\n"
                      "public:\n"
                      "    void DrawDebug(int x, int y);\n"
                      "    std::map<int, int> Routes() const;\n"
                      "    std::map<int, std::string>& Names() { return names_; }\n"
                      "    bool FindSimplePath(int a, int b);\n"
                      "    int Columns() const { return 4; }\n"
                      "private:\n"
                      "    std::map<int, std::string> names_;\n"
                      "};\n");
    yxtest::WriteFile(t / "gfx/path/region_map.cpp",
                      "#include \"gfx/path/region_map.h\"\n"
                      "void LogError(const char*);\n"
                      "void RegionMap::DrawDebug(int, int) {}\n"
                      "std::map<int, int> RegionMap::Routes() const { return {}; }\n"
                      "bool RegionMap::FindSimplePath(int a, int b) {\n"
                      "    if (a == b) LogError(\"FindSimplePath return false\");\n"
                      "    return a != b;\n"
                      "}\n"
                      "int Uncalled() { return 1; }\n"
                      "int Helper() { return 2; }\n"
                      "int UseTheMap(RegionMap& m) { return m.Columns() + Helper(); }\n");
    yxtest::WriteFile(t / "core/gm_bridge.h",
                      "#pragma once\n"
                      "class GmBridge {\n"
                      "public:\n"
                      "    void Lock();\n"
                      "    void Unlock();\n"
                      "};\n");
    yxtest::WriteFile(t / "core/gm_bridge.cpp",
                      "#include \"core/gm_bridge.h\"\n"
                      "void GmBridge::Lock() {}\n"
                      "void GmBridge::Unlock() {}\n"
                      "void Answer(GmBridge& b) { b.Unlock(); }\n");
    yxtest::WriteFile(t / "ui/core/key_names.cpp", "const char* const kKeyNames[] = {\"Caps Lock\", \"Num Lock\"};\n");
    yxtest::WriteFile(t / "display/kestrix/exports.cpp", "extern \"C\" int CreateKestrix() { return 0; }\n");
    yxtest::WriteFile(t / "app/loader.cpp",
                      "void* FindSymbol(const char*);\n"
                      "void* LoadDisplay() { return FindSymbol(\"CreateKestrix\"); }\n");
    yxtest::WriteFile(t / "tests/gfx/region_map_test.cpp",
                      "#include \"gfx/path/region_map.h\"\n"
                      "#include \"core/gm_bridge.h\"\n"
                      "void TestAll() {\n"
                      "    RegionMap m;\n"
                      "    m.DrawDebug(0, 0);\n"
                      "    m.Routes();\n"
                      "    m.Names();\n"
                      "    m.FindSimplePath(1, 2);\n"
                      "    GmBridge b;\n"
                      "    b.Lock();\n"
                      "}\n");
}

TEST(TestOnlyGuard, ListsWhatNothingInTheProgramCalls) {
    yxtest::TempDir t;
    WriteTree(t);
    const GuardRun r = RunGuard(t);
    // Nothing kept: every listed function is a problem.
    EXPECT_EQ(r.rc, 1) << r.out << r.err;
    struct Case {
        const char* name;
        bool listed;
    };
    const Case cases[] = {
        {"Uncalled", true},                  // nothing calls it, tests included
        {"RegionMap::DrawDebug", true},      // the program's DrawDebug calls are the widget's
        {"WIDGET::DrawDebug", false},
        {"LABEL::Draw", false},              // reached only through its base
        {"WIDGET::Draw", false},
        {"RegionMap::FindSimplePath", true}, // its name is only in its own log text
        {"GmBridge::Lock", true},            // its name is only a word of a key-name table
        {"GmBridge::Unlock", false},
        {"RegionMap::Routes", true},         // a template return type declared in a header
        {"RegionMap::Names", true},          // and one defined inline in its class
        {"RegionMap::Columns", false},       // called on a variable of its class
        {"CreateKestrix", false},            // looked up by its whole name
        {"Helper", false},                   // the program calls it
    };
    for (const Case& c : cases) EXPECT_EQ(r.listed.count(c.name) == 1, c.listed) << c.name << "\n" << r.out;
    // The line says where it is defined and how often the tests use it.
    EXPECT_NE(r.out.find("gfx/path/region_map.cpp:9\tUncalled\tprogram 0\ttests 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("gfx/path/region_map.cpp:3\tRegionMap::DrawDebug\tprogram 0\ttests 1"), std::string::npos) << r.out;
}

TEST(TestOnlyGuard, TheKeptFileMustGiveEachListedNameATrueKindOfReason) {
    yxtest::TempDir t;
    WriteTree(t);
    const std::string kept =
        "# kept\n"
        "Uncalled\topen: the issue giving it its caller\n"
        "RegionMap::DrawDebug\tseam\n"
        "RegionMap::FindSimplePath\tseam\n"
        "GmBridge::Lock\tseam\n"
        "RegionMap::Routes\tseam\n"
        "Names\tseam\n"
        // The fixture's callers are its entry points: nothing calls them.
        "LoadDisplay\tunused: an entry point of the fixture\n"
        "Answer\tunused: an entry point of the fixture\n"
        "UseTheMap\tunused: an entry point of the fixture\n"
        "PaintAll\tunused: an entry point of the fixture\n";
    yxtest::WriteFile(t / "scripts/test_only_kept.txt", kept);
    GuardRun r = RunGuard(t);
    EXPECT_EQ(r.rc, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");

    // A kept name no longer listed, a listed name not kept, a bad reason.
    yxtest::WriteFile(t / "scripts/test_only_kept.txt", kept + "Helper\tseam\nDrawDebug\tunused:\nRoutes\topen:\n");
    r = RunGuard(t);
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Helper is no longer listed"), std::string::npos) << r.err;
    // The bare name stands for every function of that name only when none is called.
    EXPECT_NE(r.err.find("DrawDebug is no longer listed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("DrawDebug: the reason must be README, seam, 'unused: <why>' or 'open: <issue title>'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Routes: the reason must be README"), std::string::npos) << r.err;  // an open line without its title
    yxtest::WriteFile(t / "scripts/test_only_kept.txt", "# nothing\n");
    r = RunGuard(t);
    EXPECT_NE(r.err.find("gfx/path/region_map.cpp:9: Uncalled is called by nothing in the program and is not kept"),
              std::string::npos)
        << r.err;
}

}  // namespace
