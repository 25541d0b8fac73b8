/*
 * Tells whether an account number lies in a test range and which game key and nickname go with it.
 * One state serves the whole process, and the first IsTestUin call fills it from the script. The
 * two getters do not load anything, so before that call they return the built-in defaults.
 */
#include "app/test_accounts.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ui/script/script_host.h"
#include "ui/script/script_number.h"
#include "ui/script/script_value.h"

namespace {

constexpr const char* kDefaultGameKey = "moravint8402961";
constexpr const char* kDefaultNick = "tester";

struct UinRange {
    uint32_t low, high;
};

struct TestAccounts {
    bool loaded = false;
    std::string gameKey = kDefaultGameKey;
    std::string nick = kDefaultNick;
    std::vector<UinRange> ranges;
};

TestAccounts& State() {
    static TestAccounts state;
    return state;
}

}  // namespace

void LoadTestUinConfig(const char* path) {
    TestAccounts& s = State();
    s.gameKey = kDefaultGameKey;
    s.nick = kDefaultNick;
    s.ranges.clear();
    // Set before the script runs, so a file that fails is not run again at the next question.
    s.loaded = true;

    ScriptHost host;
    // A missing file runs as an empty script; a failing one adds no range.
    if (host.DoFile(path) < -1) return;
    ScriptNumber flag("flag", 0);
    flag.ReadGlobal(host);
    // With any flag but 1 the rest of the script's values are ignored, and the default key and
    // nickname stay.
    if (flag.GetInt() != 1) {
        s.ranges.push_back({4000, 8000});
        return;
    }
    ScriptString gamekey("gamekey");
    gamekey.ReadGlobal(host);
    s.gameKey = gamekey.GetString();
    ScriptString nick("nick");
    nick.ReadGlobal(host);
    s.nick = nick.GetString();
    // gmuin = {{low, high}, ...}; elements of another length are skipped.
    ScriptTable gmuin("gmuin");
    gmuin.ReadGlobal(host);
    for (const auto& [name, node] : gmuin.GetChildren()) {
        if (node->GetType() != ScriptHost::kTypeList) continue;
        const auto* pair = static_cast<const ScriptList*>(node.get());
        if (pair->GetCount() != 2) continue;
        double low = 0, high = 0;
        ScriptValueToNumber(pair->GetAt(0), low);
        ScriptValueToNumber(pair->GetAt(1), high);
        s.ranges.push_back({TruncToUint32(low), TruncToUint32(high)});
    }
}

void ResetTestAccounts() {
    TestAccounts& s = State();
    s.loaded = false;
    s.gameKey = kDefaultGameKey;
    s.nick = kDefaultNick;
    s.ranges.clear();
}

bool IsTestUin(uint32_t uin) {
    TestAccounts& s = State();
    if (!s.loaded) {
        LoadTestUinConfig("testuin.cfg");
        s.loaded = true;
    }
    // Both ends belong to the range: 4000 and 8000 match, 8001 does not. A range whose low end is
    // above its high end matches nothing.
    return std::any_of(s.ranges.begin(), s.ranges.end(),
                       [uin](const UinRange& r) { return r.low <= uin && uin <= r.high; });
}

// The pointer leads into the shared state; a later load or reset can make it invalid.
const char* GetTestGameKey() { return State().gameKey.c_str(); }
const char* GetTestNick() { return State().nick.c_str(); }
