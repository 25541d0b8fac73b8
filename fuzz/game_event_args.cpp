// Bytes as a game event: a row, two numbers and two texts. Every UI event
// the dispatcher fires has the row's number of values, its argument text
// evaluates back to exactly those values without setting a global, and a
// text the row passes through arrives as given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "gameapi/chat_lines.h"
#include "gameapi/game_event_dispatch.h"
#include "gameapi/game_event_world.h"
#include "gameapi/ui_event_fire.h"
#include "tests/gameapi/support/script_sandbox.h"

namespace {

struct Row {
    uint32_t id;
    size_t values;     // how many values its UI event carries
    int textAt;        // the value that is text1 as given (-1: none)
};
const Row kRows[] = {
    {1124, 2, -1}, {1126, 0, -1}, {1226, 1, -1}, {1227, 5, -1}, {1229, 2, 1}, {1230, 3, 2}, {1231, 3, -1},
    {1232, 1, 0},  {1233, 4, -1}, {1236, 1, -1}, {1241, 3, -1}, {1242, 3, -1}, {1243, 3, -1}, {1275, 3, 0},
    {1276, 3, 0},  {1279, 1, 0},  {1282, 3, 0},  {1287, 3, -1}, {1304, 2, -1}, {1314, 9, -1}, {1315, 2, -1},
    {1450, 1, -1},
};

class Names : public GameEventWorld {
public:
    bool InteractNpcName(std::string& out) override {
        out = name;
        return true;
    }
    bool FindTarget(uint32_t id, EventTarget& out) override {
        out.kind = static_cast<int32_t>(id % 3);
        out.name = name;
        out.caption = name;
        return true;
    }
    uint32_t MapFlags() override { return 1; }
    RoleRecord* Role() override { return nullptr; }
    std::string name;
};

std::vector<std::pair<int, UiEventArgs>> g_fired;

int32_t Int(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    static Names world;
    static bool once = [] {
        SetGameEventWorld(&world);
        SetChatPlayerNameSource([]() -> const char* { return "me"; });
        SetGameUiEventTap([](int index, const UiEventArgs& args) { g_fired.emplace_back(index, args); });
        return true;
    }();
    (void)once;
    const Row& row = kRows[data[0] % (sizeof kRows / sizeof kRows[0])];
    const int32_t a = Int(data + 1), b = Int(data + 5);
    const std::string rest(reinterpret_cast<const char*>(data + 9), size - 9);
    const size_t cut = rest.find('\0');
    const std::string text1 = rest.substr(0, cut);
    const std::string text2 = cut == std::string::npos ? "" : rest.substr(cut + 1, rest.find('\0', cut + 1) - cut - 1);
    world.name = text2.substr(0, 300);

    g_fired.clear();
    GameEventArgs args = GameEventArgs::Texts(text1.c_str(), text2.c_str(), a);
    args.b = b;
    if (row.id == 1314) args = GameEventArgs::Actor(static_cast<uint32_t>(b));
    if (row.id == 1276 && (a & 1)) {
        auto block = std::make_unique<ChatLineBlock>();
        for (size_t at = 0; at < text2.size() && block->LineCount() < 16; at += 40) block->AddLine(text2.substr(at, 40).c_str());
        args = GameEventArgs::Block(text1.c_str(), std::move(block));
    }
    DispatchGameEventToUi(row.id, args);
    for (const auto& [index, fired] : g_fired) {
        std::string why;
        FUZZ_CHECK(ArgsRoundTrip(fired, why));
        const std::vector<SandboxValue> values = PushedValues(fired);
        if (index == 47) continue;  // the mail row's system line (not in this map)
        FUZZ_CHECK(values.size() == row.values);
        if (row.textAt >= 0) {
            FUZZ_CHECK(values[static_cast<size_t>(row.textAt)].isText);
            FUZZ_CHECK(values[static_cast<size_t>(row.textAt)].text == text1);
        }
    }
    return 0;
}
