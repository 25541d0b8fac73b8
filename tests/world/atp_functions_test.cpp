/*
 * Drives the agent through a fake link and the script functions through a fake game, without a
 * network or a running client. In the loop tests, framed messages wait in an inbox. Poll takes
 * them out, runs the snippets in the script host and hands input events to a callback, while the
 * replies collect in a list for the test to read. The agent creates its link through a factory, so
 * the factory and the global link state must be set before Connect and stay valid until Close. The
 * answer tests skip the agent and evaluate expressions directly against the game set with
 * SetAtpGame.
 */
#include "world/atp_functions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/avatar_id.h"
#include "core/byte_reader.h"
#include "ui/script/script_host.h"

namespace {

// ---- a controller link in the test's own memory ----
struct LinkState {
    // One element is one Receive. An empty element stands for a receive error, while an empty
    // queue means that nothing is waiting.
    std::deque<std::vector<uint8_t>> inbox;
    std::vector<std::pair<int, std::vector<uint8_t>>> sent;
    std::string address;
    int codec = 0;
    int closed = 0;
};
// The factory takes no arguments, so the fake link finds the state of the current test through
// this pointer.
LinkState* g_link = nullptr;

class FakeLink final : public AtpLink {
public:
    bool Connect(const char* address, int, std::stop_token) override {
        g_link->address = address;
        return true;
    }
    void SetCodecVersion(int v) override { g_link->codec = v; }
    // Returns 0 when nothing waits, -1 for an error and otherwise the number of bytes copied. A
    // message longer than the buffer is cut, and the rest is lost because it has already left the
    // queue.
    int Receive(uint8_t* buffer, int size) override {
        if (g_link->inbox.empty()) return 0;
        std::vector<uint8_t> m = std::move(g_link->inbox.front());
        g_link->inbox.pop_front();
        if (m.empty()) return -1;  // a receive error
        int n = static_cast<int>(m.size()) < size ? static_cast<int>(m.size()) : size;
        std::memcpy(buffer, m.data(), static_cast<size_t>(n));
        return n;
    }
    bool Send(int id, const uint8_t* body, int size, int) override {
        // Copies the body, so the test can still read it when the sender's buffer is gone.
        g_link->sent.emplace_back(id, std::vector<uint8_t>(body, body + size));
        return true;
    }
    void Close() override { ++g_link->closed; }
};

std::unique_ptr<AtpLink> MakeFakeLink() { return std::make_unique<FakeLink>(); }

// Builds a header of 16 bytes, 2 + 2 + 2 + 4 + 4 + 2, with the numbers in big-endian order and the
// body behind it. A declaredBody of 0 or more goes into the length field instead of the real size,
// so that a message can claim more than it carries.
std::vector<uint8_t> Message(int id, const std::vector<uint8_t>& body, int declaredBody = -1) {
    ByteWriter w;
    w.U16BE(16);
    w.U16BE(static_cast<uint16_t>(declaredBody < 0 ? body.size() : static_cast<size_t>(declaredBody)));
    w.U16BE(static_cast<uint16_t>(id));
    w.U32BE(0);
    w.U32BE(0);
    w.U16BE(0);
    w.Bytes(body.data(), body.size());
    return w.Take();
}

// A four-byte zero comes before the text. The closing zero byte can be left off to test a text
// that runs right up to the end of the body.
std::vector<uint8_t> Snippet(const std::string& text, bool terminated = true) {
    ByteWriter w;
    w.I32(0);
    w.Bytes(text.data(), text.size());
    if (terminated) w.U8(0);
    return w.Take();
}

std::vector<uint8_t> Input(int code, int a, int b) {
    ByteWriter w;
    w.I32(code);
    w.I32(a);
    w.I32(b);
    return w.Take();
}

// Connects a real agent to the fake link, so each test only has to fill the inbox, call Poll and
// look at the replies and events.
class AtpAgentLoop : public ::testing::Test {
protected:
    void SetUp() override {
        // The link state and the factory have to be in place before Connect at the end of this
        // function, since the fake link writes the address through the pointer.
        g_link = &link_;
        SetAtpLinkFactory(MakeFakeLink);
        RegisterAtpFunctions(script_);
        // Input events are only recorded, in the order of arrival.
        host_ = std::make_unique<AtpGameHost>(script_, [this](int c, int a, int b) { events_.push_back({c, a, b}); });
        agent_.SetHost(host_.get());
        path_ = ::testing::TempDir() + "atptest_loop.cfg";
        FILE* f = std::fopen(path_.c_str(), "w");
        std::fputs("valid=1\nhost=127.0.0.1\nport=7000\n", f);
        std::fclose(f);
        ASSERT_EQ(agent_.LoadConfig(path_.c_str()), 1);
        ASSERT_TRUE(agent_.Connect(kAtpConnectTimeoutMs));
    }
    void TearDown() override {
        // Close comes first because the fake link still counts the call through the global
        // pointer, which is cleared below.
        agent_.Close();
        SetAtpLinkFactory(nullptr);
        g_link = nullptr;
    }
    // The result is the first four bytes of the reply, in little-endian order. A missing reply
    // throws here instead of reading past the list.
    int ResultOf(size_t i) { return static_cast<int>(bytes::LoadLe32(link_.sent.at(i).second.data())); }

    LinkState link_;
    // Members are destroyed in reverse order, so the agent goes before the host it points to, and
    // the host before the script engine it uses.
    ScriptHost script_;
    std::unique_ptr<AtpGameHost> host_;
    AtpAgent agent_;
    std::string path_;
    std::vector<std::vector<int>> events_;
};

}  // namespace

TEST_F(AtpAgentLoop, SnippetsAndInput) {
    // Host and port from the config file, joined by a colon.
    EXPECT_EQ(link_.address, "127.0.0.1:7000");
    EXPECT_EQ(link_.codec, 614);
    struct Case {
        const char* snippet;
        int result;
    };
    // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. A text that reads as a
    // number is converted. Nil, not-a-number, a runtime error and a syntax error all give 0.
    const Case cases[] = {
        {"1+2", 3}, {"2.9", 2}, {"-2.9", -2}, {"nil", 0}, {"0/0", 0}, {"'12'", 12},
        {"error('x')", 0}, {"1 +", 0}, {"GetPlayerValue(512)", 0}, {"SetT1()", 1},
    };
    for (const Case& c : cases) link_.inbox.push_back(Message(103, Snippet(c.snippet)));
    // Both kinds waiting in one frame are handled in that frame, in order.
    link_.inbox.push_back(Message(102, Input(8, 1, 0x00640032)));
    link_.inbox.push_back(Message(999, Input(1, 2, 3)));  // other ids are ignored
    // Comes after the ignored id, which shows that an unknown message doesn't end the poll.
    link_.inbox.push_back(Message(102, Input(16, 'a', 0)));
    agent_.Poll();
    EXPECT_TRUE(link_.inbox.empty());
    // One reply for each snippet; input events and unknown ids get none.
    ASSERT_EQ(link_.sent.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].snippet);
        EXPECT_EQ(link_.sent[i].first, 103);
        // The result takes four bytes, and the 128 behind it stay zero even for a snippet that
        // failed.
        ASSERT_EQ(link_.sent[i].second.size(), 4u + 128u);
        EXPECT_EQ(ResultOf(i), cases[i].result);
        for (size_t k = 4; k < link_.sent[i].second.size(); ++k) ASSERT_EQ(link_.sent[i].second[k], 0);
    }
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0], (std::vector<int>{8, 1, 0x00640032}));
    EXPECT_EQ(events_[1], (std::vector<int>{16, 'a', 0}));
}

TEST_F(AtpAgentLoop, HostileMessages) {
    // The snippet is read only as far as the body goes, terminated or not.
    link_.inbox.push_back(Message(103, Snippet("40+2", false)));
    // A body shorter than it claims, a short input event, a bad header length.
    link_.inbox.push_back(Message(103, Snippet("7"), 4000));
    // Three bytes, where an input event needs three four-byte numbers.
    link_.inbox.push_back(Message(102, {1, 2, 3}));
    std::vector<uint8_t> bad = Message(103, Snippet("5"));
    // The first header field is big-endian, so its low byte is at index 1 and 16 turns into 2.
    bad[1] = 2;  // header length 2
    link_.inbox.push_back(bad);
    link_.inbox.push_back({1, 2, 3});  // less than a header
    agent_.Poll();
    // The unterminated text and the overstated length are still answered. The other three are
    // dropped without a reply or an event.
    ASSERT_EQ(link_.sent.size(), 2u);
    EXPECT_EQ(ResultOf(0), 42);
    EXPECT_EQ(ResultOf(1), 7);
    EXPECT_TRUE(events_.empty());
    // A failed receive ends the poll; the rest waits for the next frame.
    link_.inbox.push_back({});
    link_.inbox.push_back(Message(103, Snippet("9")));
    agent_.Poll();
    // The snippet behind the error hasn't been read yet.
    EXPECT_EQ(link_.sent.size(), 2u);
    // A receive error doesn't cost the agent its link: the next poll carries on with the same
    // queue.
    agent_.Poll();
    ASSERT_EQ(link_.sent.size(), 3u);
    EXPECT_EQ(ResultOf(2), 9);
    agent_.Close();
    // TearDown calls Close once more, by which time the agent has no link.
    EXPECT_EQ(link_.closed, 1);
    EXPECT_FALSE(agent_.HasLink());
}

namespace {

// Answers from fixed values and a few public fields that a test can change between two
// expressions.
class FakeGame final : public IAtpGame {
public:
    bool GetDiagram() override { return diagram; }
    bool GetFocusedWidgetPath(std::string* p) override {
        if (focus.empty()) return false;
        *p = focus;
        return true;
    }
    int GetOtherPlayerMode() override { return otherMode; }
    bool HasMainPlayer() override { return player; }
    bool IsMainPlayerLive() override { return live; }
    int GetMainPlayerGender() override { return gender; }
    int GetMainPlayerProfession() override { return 3; }
    bool GetBodyTemplateAvatar(int profession, int g, int item, unsigned* n) override {
        // Item 500 is matched directly by body template, while item 600 below is only known by its
        // avatar text.
        if (profession != 3 || g != gender || item != 500) return false;
        *n = 141;
        return true;
    }
    bool GetItemAvatarText(int item, std::string* text) override {
        if (item != 600) return false;
        *text = "av042x";
        return true;
    }
    bool GetAvatarPart(int slot, int* id) override {
        auto it = parts.find(slot);
        if (it == parts.end()) return false;
        *id = it->second;
        return true;
    }
    bool GetStateSlot(int index, bool* active, int32_t* seventh) override {
        if (index != 5) return false;
        *active = true;
        *seventh = 9;
        return true;
    }
    bool GetMainPlayerTitle(std::string* t) override {
        *t = "Hero";
        return true;
    }
    bool PackHasItem(int container, int item) override {
        // Counted before the comparison, so the test can tell a question that was refused earlier
        // from one answered with no.
        ++packAsked;
        return container == 58 && item == 77;
    }
    bool HasOpenTaskById(int id) override { return id == 11; }
    bool HasOpenTaskByName(const char* t) override { return std::string("dragon slayer").find(t) != std::string::npos; }
    bool GetNearestMonsterOffset(int* dx, int* dy) override {
        *dx = 30;
        *dy = 2;
        return monster;
    }
    int GetMainPlayerAttribute(int type) override { return type * 10; }
    void StartServerClock() override { ++clockStarts; }
    // Wider than 32 bits on purpose: the script is expected to see only the low half, 5.
    int64_t GetMoney() override { return 0x100000005LL; }
    // Wider than 16 bits, so the expected map id is 0x2345.
    int GetMapId() override { return 0x12345; }

    // A test can remove the player, the monster or the diagram by clearing its flag.
    bool diagram = true, player = true, live = true, monster = true;
    int otherMode = 2, gender = 1, packAsked = 0, clockStarts = 0;
    std::string focus = "UI.main.ok";
    std::map<int, int> parts;
};

// Stores the value in ret, which is where RunScript picks up the result. No input callback is
// needed, because only scripts are run here.
double Eval(ScriptHost& host, const std::string& expr) {
    AtpGameHost h(host, nullptr);
    return h.RunScript(("ret = " + expr).c_str());
}

}  // namespace

TEST(AtpFunctions, Answers) {
    ScriptHost host;
    RegisterAtpFunctions(host);
    FakeGame game;
    // Slot 0 holds the body that item 500 maps to. Slots 2 and 6 hold what item 600 gives for the
    // kinds 0 and 3.
    game.parts[0] = MakeAvatarId(200, 141);
    game.parts[2] = MakeAvatarId(211, 4201);       // item 600, kind 0: 42 * 100 + 1
    game.parts[6] = MakeAvatarId(215, 4201);       // gender 1: no +50
    SetAtpGame(&game);
    struct Case {
        const char* expr;
        double want;
    };
    // The offset of the nearest monster is packed into one number, dy in the upper 16 bits and dx
    // in the lower: 2 * 65536 + 30 = 131102. Attribute numbers are accepted from 0 to 511, so 512
    // and -1 give 0 without reaching the game.
    const Case cases[] = {
        {"GetDiagram()", 1},
        {"IsThisTopWidget('UI.main.ok')", 1},
        {"IsThisTopWidget('UI.main')", 0},
        {"IsHidePlayer(2)", 1},
        {"IsHidePlayer(3)", 0},
        {"JudgeAvatar(500, 7)", 1},
        {"JudgeAvatar(600, 0)", 1},
        {"JudgeAvatar(600, 3)", 1},
        {"JudgeAvatar(600, 1)", 0},   // slot 1 holds no part
        {"JudgeAvatar(601, 0)", 0},   // no description
        {"JudgeAvatar(600, 5)", 0},   // no slot for kind 5
        {"IsPlayerDead()", 0},
        {"HasExceptEffect(1005)", 1},
        {"HasExceptEffect(1006)", 0},
        {"JudgePlayerTitle('Hero')", 1},
        {"JudgePlayerTitle('hero')", 0},
        {"JudgePackItem(77, 58)", 1},
        {"JudgePackItem(77, 59)", 0},
        {"JudgePackItem(77, -1)", 0},
        {"HasOpenTaskByID(11)", 1},
        {"HasOpenTaskByName('slayer')", 1},
        {"HasOpenTaskByName('orc')", 0},
        {"GetNearMonPos()", 2 * 65536 + 30},
        {"GetPlayerValue(43)", 430},
        {"GetPlayerValue(511)", 5110},
        {"GetPlayerValue(512)", 0},
        {"GetPlayerValue(-1)", 0},
        {"SetT1()", 1},
        {"GetPlayerMoney()", 5},
        {"GetMapID()", 0x2345},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(host, c.expr), c.want) << c.expr;
    // Containers out of range never reach the item manager.
    EXPECT_EQ(game.packAsked, 1);
    // SetT1 appears once in the table and starts the clock once.
    EXPECT_EQ(game.clockStarts, 1);

    // Gender 0 takes the other half of slots 5 and 6.
    game.gender = 0;
    // 4201 + 50 = 4251, the number that the same item and kind need for gender 0.
    game.parts[6] = MakeAvatarId(215, 4251);
    EXPECT_EQ(Eval(host, "JudgeAvatar(600, 3)"), 1);
    game.live = false;
    EXPECT_EQ(Eval(host, "IsPlayerDead()"), 1);
    game.player = false;
    // Without a player every one of these gives 0. That includes IsPlayerDead, although live is
    // still false: no player doesn't count as a dead one.
    for (const char* e : {"IsPlayerDead()", "GetNearMonPos()", "GetPlayerValue(43)", "JudgeAvatar(600, 0)",
                          "JudgePlayerTitle('Hero')", "HasExceptEffect(1005)"})
        EXPECT_EQ(Eval(host, e), 0) << e;
    game.focus.clear();
    // With nothing focused there is no path to compare, so even an empty name doesn't match.
    EXPECT_EQ(Eval(host, "IsThisTopWidget('')"), 0);
    // The game object is local to this test, so the global pointer must not outlive it.
    SetAtpGame(nullptr);
    EXPECT_EQ(Eval(host, "GetPlayerValue(43)"), 0);  // no game yet: 0, logged once
}
