// No server or player text runs as script: one corpus of hostile texts
// through every text-carrying game event, every chat channel and arena kind.
// Each fired event's argument text, evaluated in a bare state as
// "return <args>", gives exactly the values the handler got, the sentinel
// global stays nil, and the handler sees each text as it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "gameapi/chat_line_tables.h"
#include "gameapi/chat_lines.h"
#include "gameapi/game_event_dispatch.h"
#include "gameapi/game_event_world.h"
#include "gameapi/ui_event_fire.h"
#include "net/login_records.h"
#include "net/net_client.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "tests/gameapi/support/script_sandbox.h"
#include "ui/widget/ui_glue.h"
#include "uires/ui_event_ids.h"
#include "world/map/map_state.h"
#include "world/game_data.h"

namespace apitest {
namespace {

struct Fired {
    int index;
    UiEventArgs args;
};
std::vector<Fired> g_fired;

// The corpus: each entry is a text a server or a player could send.
std::vector<std::string> Corpus() {
    std::vector<std::string> c = {
        "'",
        "\\",
        "\"",
        "]]",
        "--",
        "a\rb",
        "a\nb",
        "%s%s%n",
        "\x81\x5C",                      // a double-byte character whose trail byte is '\'
        "abc\x81",                       // a lone lead byte at the end
        "/C2/C222x/C0/C045y",            // colour codes that join once the inner ones go
        "'); sentinel = 1; --",          // closing the quote to run a statement
        "]] sentinel = 1 --[[",
        "\\'); sentinel = 1 --",
        "名字'\\\"]]--\r\n",
    };
    // A 3000-byte system line with '\' at bytes 999-1001.
    std::string longLine(3000, 'x');
    longLine[999] = longLine[1000] = longLine[1001] = '\\';
    c.push_back(longLine);
    return c;
}

class HostileTextTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        Make();
        ShowScreen("entry");
        // A map where mail may be written: the mail rows fire.
        data->mapState().mapValue = 1;
        SetChatPlayerNameSource([]() -> const char* { return "我"; });
        SetGameUiEventTap([](int index, const UiEventArgs& args) { g_fired.push_back({index, args}); });
        g_fired.clear();
        Run("sentinel = nil");
    }
    void TearDown() override {
        SetGameUiEventTap(nullptr);
        GameApiTest::TearDown();
    }
    // Every event fired since the last call round-trips; returns them.
    std::vector<Fired> Take(const std::string& what) {
        std::vector<Fired> out;
        out.swap(g_fired);
        for (const Fired& f : out) {
            std::string why;
            EXPECT_TRUE(ArgsRoundTrip(f.args, why)) << what << ": event " << f.index << " " << why;
        }
        EXPECT_EQ(Global("sentinel"), "nil") << what;
        return out;
    }
    static std::string Text(const Fired& f, size_t i) {
        const auto v = PushedValues(f.args);
        return i < v.size() && v[i].isText ? v[i].text : "<not a text>";
    }
    // The values the handler itself got (recorded by the screen).
    std::string HandlerText(int index, int position) {
        Run("h = lastargs[" + std::to_string(index) + "][" + std::to_string(position) + "]");
        return Global("h");
    }
};

TEST_F(HostileTextTest, GameEventsCarryTextsAsValues) {
    for (const std::string& t : Corpus()) {
        const std::string short_ = CutAsEscaped(t.c_str(), 2048);
        DispatchGameEvent(1229, GameEventArgs::IntText(0, t.c_str()));
        DispatchGameEvent(1230, GameEventArgs::IntText(0x10003, t.c_str()));
        DispatchGameEvent(1232, GameEventArgs::IntText(0, t.c_str()));
        DispatchGameEvent(1279, GameEventArgs::IntText(0, t.c_str()));
        DispatchGameEvent(1287, GameEventArgs::Texts(t.c_str(), t.c_str(), 1));
        auto fired = Take("typed rows");
        ASSERT_EQ(fired.size(), 5u);
        EXPECT_EQ(Text(fired[0], 1), t);
        EXPECT_EQ(Text(fired[1], 2), t);
        EXPECT_EQ(Text(fired[2], 0), t);
        EXPECT_EQ(Text(fired[3], 0), t);
        EXPECT_EQ(Text(fired[4], 1), t);
        EXPECT_EQ(Text(fired[4], 2), t);
        EXPECT_EQ(HandlerText(69, 1), t);  // what the handler got, byte for byte

        DispatchGameEvent(1275, GameEventArgs::Texts(t.c_str(), t.c_str()));
        DispatchGameEvent(1276, GameEventArgs::Texts(t.c_str(), t.c_str()));
        DispatchGameEvent(1282, GameEventArgs::Texts(t.c_str(), t.c_str()));
        auto block = std::make_unique<ChatLineBlock>();
        block->AddLine(t.c_str());
        block->AddLine(t.c_str());
        DispatchGameEvent(1276, GameEventArgs::Block(t.c_str(), std::move(block)));
        fired = Take("private lines");
        ASSERT_EQ(fired.size(), 5u);
        for (const Fired& f : fired) {
            EXPECT_EQ(Text(f, 0), t);
            const std::string said = Text(f, 2);
            // A queued line was already cut to 255 bytes by the queue.
            EXPECT_TRUE(said == short_ || said == CutAsEscaped(t.substr(0, 255).c_str(), 2048)) << said.size();
        }
        // The received line's label is a name link, bounded to 1023 bytes.
        EXPECT_EQ(Text(fired[1], 1), ("/C26/<talkto=" + t + ">" + t + "/<>/C00").substr(0, 1023));
        EXPECT_EQ(Text(fired[2], 1), "系统");
    }
}

TEST_F(HostileTextTest, ShopTitlesAndTargetNamesAreValues) {
    class Names : public GameEventWorld {
    public:
        bool InteractNpcName(std::string& out) override {
            out = name;
            return true;
        }
        bool FindTarget(uint32_t, EventTarget& out) override {
            out.kind = 0;
            out.name = name;
            return true;
        }
        std::string name;
    } world;
    SetGameEventWorld(&world);
    for (const std::string& t : Corpus()) {
        world.name = t.substr(0, 200);
        DispatchGameEvent(1227, 0, 1);
        DispatchGameEvent(1314, GameEventArgs::Actor(5));
        auto fired = Take("names");
        ASSERT_EQ(fired.size(), 2u);
        EXPECT_EQ(Text(fired[0], 3), world.name + "的出售商店");
        EXPECT_EQ(Text(fired[1], 1), world.name);
        EXPECT_EQ(Text(fired[1], 2), "/<talkto=" + world.name + ">" + world.name + "/<>");
    }
}

TEST_F(HostileTextTest, EveryChannelAndArenaKind) {
    std::vector<int> channels = {1, 2, 64};
    for (int ch : {8, 16, 32, 128, 256, 512, 1024, 2048, 32768, 4096, 8192, 16384, 69633, 69634, 69635, 69636,
                   69637, 69638, 69639, 69640})
        channels.push_back(ch);
    for (const std::string& t : Corpus()) {
        const std::string kept = CutAsEscaped(t.c_str(), 4096);
        for (int ch : channels) {
            for (const char* sender : {"我", t.c_str()}) {
                AddChatLine(ch, 16, t.c_str(), sender, t.c_str());
                const auto fired = Take("channel " + std::to_string(ch));
                ASSERT_FALSE(fired.empty()) << ch;
                if (ch == 1) {
                    // The pieces join back to the text.
                    std::string joined;
                    for (const Fired& f : fired) joined += Text(f, 2).substr(4);
                    EXPECT_EQ(joined, kept);
                    for (const Fired& f : fired) {
                        // Each piece, escaped, stays within 1000 bytes.
                        const std::string piece = Text(f, 2).substr(4);
                        EXPECT_EQ(CutAsEscaped(piece.c_str(), 1003), piece);
                    }
                } else if (ch == 2) {
                    EXPECT_EQ(Text(fired[0], 2), "/C22" + kept);
                } else {
                    // The said text ends the line, stripped of its colour codes.
                    const std::string said = StripColourCodes(kept.c_str());
                    const std::string line = Text(fired[0], 2);
                    ASSERT_GE(line.size(), said.size());
                    EXPECT_EQ(line.substr(line.size() - said.size()), said) << ch;
                }
            }
        }
        for (int kind : {0, 1, 2}) {
            AddArenaChatLine(kind, t.c_str(), t.c_str());
            const auto fired = Take("arena kind " + std::to_string(kind));
            ASSERT_EQ(fired.size(), 1u);
        }
        // The 3000-byte line escapes to 3003 bytes: four pieces. The first
        // stops before the '\' at byte 999, whose escaped form would pass
        // byte 1000; the backslashes open the second piece.
        if (t.size() == 3000) {
            AddChatLine(1, 16, t.c_str(), nullptr, nullptr);
            const auto fired = Take("long line");
            ASSERT_EQ(fired.size(), 4u);
            EXPECT_EQ(Text(fired[0], 2), "/C22" + t.substr(0, 999));
            EXPECT_EQ(Text(fired[1], 2), "/C22" + t.substr(999, 997));
            EXPECT_EQ(Text(fired[1], 3), "/C22");
        }
    }
}

// The log-in road's events: a deleted role's name, the old-character notice,
// list count, rename and the real-name notice reach the handler as values.
TEST_F(HostileTextTest, LogInRoadEventsCarryTextsAsValues) {
    NetClient client;
    auto body = [](uint8_t head, const std::string& text, size_t width) {
        std::vector<uint8_t> b(1 + width, 0);
        b[0] = head;
        std::memcpy(b.data() + 1, text.data(), std::min(text.size(), width));
        return b;
    };
    for (const std::string& t : Corpus()) {
        Run("lastargs = {}");
        const std::vector<uint8_t> deleted = body(0, t, 32);
        client.Dispatch(20, deleted.data(), static_cast<int>(deleted.size()));
        EXPECT_EQ(HandlerText(kUiOnRoleDeleted, 1), t.substr(0, 32));
        const std::vector<uint8_t> notice = body(2, t, 256);
        client.Dispatch(116, notice.data(), static_cast<int>(notice.size()));
        EXPECT_EQ(HandlerText(kUiOnOldCharNotice, 1), t.substr(0, 256));
        EXPECT_EQ(Global("sentinel"), "nil") << t;
    }
    // The events without texts: a count, and none at all.
    std::vector<uint8_t> list(2 + kOldCharEntrySize, 0);
    list[1] = 1;
    client.Dispatch(116, list.data(), static_cast<int>(list.size()));
    EXPECT_EQ(HandlerText(kUiOnOldCharList, 1), "1");
    const uint8_t renamed[34] = {1, 0, 'x'};
    client.Dispatch(116, renamed, sizeof renamed);
    const uint8_t realName[8] = {0, 0, 'h'};
    client.Dispatch(1115, realName, sizeof realName);
    Run("r = lastargs[213].n .. ',' .. lastargs[259].n");
    EXPECT_EQ(Global("r"), "0,0");
}

}  // namespace
}  // namespace apitest
