// Every client-info name the world-message handlers, the requests, the
// script functions and the shell look up is in the demo content's clientinfo.txt (a
// missing one would show "Unknown Client Info").
#include <gtest/gtest.h>

#include <filesystem>
#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {
// Scans source text rather than parsing it, so a call inside a comment counts too. The directory
// walk does not descend, so each subfolder has to be passed on its own, and headers are skipped.
std::set<std::string> LookedUp(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() != ".cpp") continue;
        const std::string text = yxtest::ReadFile(e.path());
        // The drop rules refuse through RefuseKey(key), which shows
        // GetCLInfoText(key); the shell's boxes read GetClientText(key).
        for (const char* call : {"GetCLInfo", "RefuseKey", "GetClientText"}) {
            for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
                // A separate cursor walks the call while `at` stays on the match, so each
                // `continue` below resumes the search one character past it.
                size_t i = at + std::strlen(call);
                // The suffix is optional: GetCLInfoInt( moves past Int to the parenthesis, while
                // GetClientText( is already there. Any other suffix fails the parenthesis test and
                // is skipped.
                for (const char* kind : {"Text", "Int", "Value"})
                    if (text.compare(i, std::strlen(kind), kind) == 0) {
                        i += std::strlen(kind);
                        break;
                    }
                i = text.find_first_not_of(" \t", i);
                if (i == std::string::npos || text[i] != '(') continue;
                i = text.find_first_not_of(" \t", i + 1);
                // Only a literal first argument gives a name; a key held in a variable, or one
                // starting on the next line, is passed over.
                if (i == std::string::npos || text[i] != '"') continue;
                const size_t end = text.find('"', i + 1);
                if (end != std::string::npos) names.insert(text.substr(i + 1, end - i - 1));
            }
        }
    }
    return names;
}

// Collects the word before the equals sign on each line, ignoring nesting, so a group heading such
// as `error = {` counts as a name as well.
std::set<std::string> Defined(const std::string& clientInfo) {
    std::set<std::string> names;
    size_t start = 0;
    while (start < clientInfo.size()) {
        size_t end = clientInfo.find('\n', start);
        // A last line without a newline still gets read; start then passes the size and ends the
        // loop.
        if (end == std::string::npos) end = clientInfo.size();
        const std::string line = clientInfo.substr(start, end - start);
        start = end + 1;
        const size_t a = line.find_first_not_of(" \t");
        if (a == std::string::npos) continue;
        size_t b = a;
        while (b < line.size() && (std::isalnum(static_cast<unsigned char>(line[b])) || line[b] == '_')) ++b;
        const size_t eq = line.find_first_not_of(" \t", b);
        // For ` beta = 3,` a is 1, b is 5 and eq is 6, giving "beta". A closing brace or a lone
        // carriage return leaves b equal to a and adds nothing.
        if (b > a && eq != std::string::npos && line[eq] == '=') names.insert(line.substr(a, b - a));
    }
    return names;
}
}  // namespace

TEST(WorldClientInfo, EveryNameTheHandlersLookUpExists) {
    const fs::path file = yxtest::SourceDir() / "content/package/res/clientinfo.txt";
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::set<std::string> defined = Defined(yxtest::ReadFile(file));
    std::set<std::string> used = LookedUp(yxtest::SourceDir() / "net/world");
    // An empty set would let the final loop pass without checking anything.
    ASSERT_FALSE(used.empty()) << "no look-ups found: the scan is broken";
    // The requests, the script functions and the shell look names up too.
    for (const char* folder : {"net/requests", "gameapi", "gameapi/exchange", "app"})
        used.merge(LookedUp(yxtest::SourceDir() / folder));
    for (const std::string& name : used) EXPECT_TRUE(defined.count(name)) << name << " is not in clientinfo.txt";
}

// Pins both scanners on small known inputs, including a blank before the quoted key and CRLF line
// ends.
TEST(WorldClientInfo, TheScanFindsLookUps) {
    yxtest::TempDir dir;
    yxtest::WriteFile(dir / "a.cpp", "x = GetCLInfoText(\"alpha\"); y = GetCLInfoInt( \"beta\" );\n");
    EXPECT_EQ(LookedUp(dir.path()), (std::set<std::string>{"alpha", "beta"}));
    EXPECT_EQ(Defined("error = {\r\n    alpha = \"a\",\r\n}\r\nvalue = {\r\n beta = 3,\r\n}\r\n"),
              (std::set<std::string>{"error", "alpha", "value", "beta"}));
}
