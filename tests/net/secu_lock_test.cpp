// The property lock: the send gate as one table, a held request's road from
// the prompt through the key map and the password to its one re-send, the
// verification results, the password characters, the card challenge text
// and the soft keyboard's key images. The game link is one end of a
// loopback connection whose other end plays the server.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/web_pages.h"
#include "net/game_recorder.h"
#include "net/proto/socket_url.h"
#include "net/secu_lock.h"
#include "tests/gfx/fake_display.h"
#include "tests/net/net_fixture.h"
#include "tests/support/recorded_urls.h"

namespace nettest {
namespace {

struct UiCall {
    int index;
    std::string args;
};
std::vector<UiCall> g_ui;

int RecordUi(int index, const UiEventArgs& args) {
    g_ui.push_back({index, args.ToScriptText()});
    return 0;
}

class BoxEvents : public worldtest::RecordingEvents {
public:
    using RecordingEvents::DispatchGameEvent;
    intptr_t DispatchGameEvent(uint32_t id, const GameEventArgs& g) override {
        if (id == 1125) boxes.push_back({g.b, g.text1 ? g.text1 : ""});
        return RecordingEvents::DispatchGameEvent(id, g);
    }
    void AddChatLine(int, int, const char* text, const char*, const char*) override { lines.push_back(text ? text : ""); }
    std::vector<std::pair<int, std::string>> boxes;
    std::vector<std::string> lines;
};

class LockServices : public NetServices {
public:
    IDisplay* Display() override { return &display; }
    int GetConfigValue(const char* name) override { return std::strcmp(name, kSecuCardSetting) == 0 ? card : 0; }
    void SetConfigValue(const char* name, int value) override {
        if (std::strcmp(name, kSecuCardSetting) == 0) card = value;
    }
    gfxtest::FakeDisplay display;
    int card = 0;
};

struct Sent {
    int id;
    std::vector<uint8_t> record;
};

class SecuLockTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        SetGameEventSink(&boxEvents);
        data = std::make_unique<GameData>(lockServices);
        ASSERT_TRUE(lockServices.net->tablesLoaded());
        ClearSecuLockState();
        g_ui.clear();
        SetSecuLockUiEvents(RecordUi);
        listener_ = ListenUrl("tcp://127.0.0.1:0?reuse=1", 4);
        ASSERT_GE(listener_, 0);
    }
    void TearDown() override {
        SetSecuLockUiEvents(nullptr);
        SetSecuLockWorld(SecuLockWorld());
        ClearSecuLockState();
        GameRecorder().SetInputMasked(false);
        vnet_close(&peer_);
        platform::CloseSocket(listener_);
        data.reset();
        NetTest::TearDown();
    }
    void Connect() {
        ASSERT_NO_FATAL_FAILURE(LinkToPeer(*lockServices.net, listener_, &peer_));
        SetGameState(kStateInGame);
    }
    // Client messages the peer has received by now, decoded.
    std::vector<Sent> Received() {
        std::vector<Sent> sent;
        std::vector<uint8_t> out(kReceiveAreaSize);
        for (int tries = 0; tries < 10; ++tries) {
            const int r = RecvClientMessage(peer_.get(), out.data(), static_cast<int>(out.size()), 20, false);
            if (r < 0) break;
            if (r == 0) continue;
            const MessageHeader h = MessageHeader::ReadHost(out.data());
            const uint8_t* body = FrameBody(out.data());
            sent.push_back({h.id, std::vector<uint8_t>(body, body + (r - h.headerLength))});
            tries = 0;
        }
        return sent;
    }
    // A server message as the client's dispatcher gets it after decoding.
    void Deliver(int id, std::vector<uint8_t> record) {
        std::vector<uint8_t> wire(kServerMessageCapacity), rec(kServerMessageCapacity);
        record.resize(std::max<size_t>(record.size(), 19000), 0);
        const int n = EncodeServerMessage(id, wire.data(), kServerMessageCapacity, record.data(), static_cast<int>(record.size()), 614);
        ASSERT_GT(n, 0);
        const int d = DecodeServerMessage(id, rec.data(), kServerMessageCapacity, wire.data(), n, 614);
        ASSERT_GT(d, 0);
        lockServices.net->Dispatch(id, rec.data(), d);
    }
    static std::vector<uint8_t> Result53(int result, int type, int failures = 0, int session = 0, int keyMap = 0) {
        ByteWriter w;
        w.I32(result);
        w.I32(type);
        w.I32(failures);
        w.I32(session);
        w.U16(static_cast<uint16_t>(keyMap));
        std::vector<uint8_t> v = w.Take();
        v.resize(18 + 62 * 302, 0);
        return v;
    }
    static void Lock(int level, bool messenger = false, bool web = false) {
        SecuLoginBlock b;
        b.hasLock = 1;
        b.level = static_cast<uint8_t>(level);
        b.messengerCheck = messenger ? 1 : 0;
        SecuLockOnLogin(b);
        SetSecuVerifyDone(web);
    }
    // Builds a request record of a few leading bytes.
    static void Request(std::initializer_list<int> bytes) {
        uint8_t* r = BeginRequest(0);
        int i = 0;
        for (int b : bytes) r[i++] = static_cast<uint8_t>(b);
    }

    LockServices lockServices;
    BoxEvents boxEvents;
    platform::SocketHandle listener_ = platform::kInvalidSocket;
    NetLinkPtr peer_;
};

TEST_F(SecuLockTest, GateTable) {
    // level (-1: no lock), messenger check, web verified, unlocked, id,
    // leading request bytes -> result and parked type.
    struct Row {
        int level;
        bool messenger, web, unlocked;
        int id;
        std::vector<int> bytes;
        int result, parked;
    };
    const Row rows[] = {
        // Level 1: its own rows, then level 0's; a failing row test passes.
        {1, false, false, false, 26, {0}, 1, 17},
        {1, false, false, false, 26, {2}, 0, -1},
        {1, false, false, false, 23, {1}, 1, 16},
        {1, false, false, false, 25, {0, 0, 0, 0, 1, 3}, 1, 21},
        {1, false, false, false, 25, {0, 0, 0, 0, 1, 0x90}, 0, -1},
        {1, false, false, false, 35, {2, 2}, 1, 18},
        {1, false, false, false, 38, {6, 0, 0, 0, 0, 0}, 1, 24},
        {1, false, false, false, 38, {6, 0, 0, 0, 0, 1}, 1, 25},
        {1, false, false, false, 20, {}, 1, 1},
        {1, true, false, false, 26, {1}, 4, 17},
        {1, true, true, false, 26, {1}, 0, 17},
        {1, false, false, false, -1, {}, 1, -1},
        // Level 0.
        {0, false, false, false, 20, {}, 1, 1},
        {0, false, false, false, 26, {0}, 0, -1},
        {0, false, false, false, 24, {5}, 1, 2},
        {0, false, false, false, 36, {21}, 1, 3},
        {0, false, false, false, 45, {6}, 0, 10},
        {0, false, false, false, 45, {17}, 1, 4},
        {0, false, false, false, 52, {5, 0}, 1, 0},
        {0, false, false, false, 52, {5, 1}, 0, -1},
        {0, false, false, false, 52, {3}, 1, 8},
        {0, false, false, false, 90, {4, 0, 0, 0, 0, 0, 7}, 1, 32},
        {0, false, false, false, 90, {4, 0, 0, 0, 0, 0, 255}, 0, -1},
        {0, false, false, false, 99, {2}, 1, 12},
        {0, false, false, false, 104, {}, 1, 33},
        {0, false, false, false, -1, {}, 0, -1},
        // Level 2 without the messenger check: only 10 and 20 wait.
        {2, false, false, false, 10, {}, 1, 22},
        {2, false, false, false, 20, {}, 1, 1},
        {2, false, false, false, 26, {0}, 0, -1},
        {2, false, false, false, 104, {}, 0, -1},
        // Level 2 with it done: its own table.
        {2, true, true, false, 26, {0}, 1, 17},
        {2, true, true, false, 90, {22}, 1, 35},
        {2, true, true, false, 36, {21}, 1, 3},
        {2, true, true, false, 45, {6}, 0, 10},
        {2, true, true, false, 11, {}, 0, -1},
        {2, true, false, false, 10, {}, 4, 22},
        {2, true, false, false, 20, {}, 0, -1},
        // Unlocked: everything leaves. No lock: 104 refused, 99 sub 1 passes.
        {0, false, false, true, 104, {}, 0, -1},
        {-1, false, false, false, 104, {}, 2, -1},
        {-1, false, false, false, 99, {1}, 0, -1},
        {-1, false, false, false, 99, {2}, 2, -1},
        {-1, false, false, false, 20, {}, 0, -1},
    };
    for (const Row& row : rows) {
        ClearSecuLockState();
        if (row.level >= 0) Lock(row.level, row.messenger, row.web);
        SetSecuUnlocked(row.unlocked);
        uint8_t* r = BeginRequest(row.id);
        for (size_t i = 0; i < row.bytes.size(); ++i) r[i] = static_cast<uint8_t>(row.bytes[i]);
        const int extra = row.id == -1 ? 1 : -1;
        SCOPED_TRACE("level " + std::to_string(row.level) + " id " + std::to_string(row.id) + " byte0 " +
                     std::to_string(row.bytes.empty() ? 0 : row.bytes[0]));
        EXPECT_EQ(SecuLockSendGate(row.id, 500, 0, extra), row.result);
        EXPECT_EQ(SecuLock().pendingType, row.parked);
    }
}

TEST_F(SecuLockTest, MarriageRowsAndTheCardHold) {
    SecuLockWorld world;
    int marriage = 13;
    world.marriageState = [&] { return marriage; };
    SetSecuLockWorld(world);
    Lock(0, true, true);
    // Row 2 parks with the common result 0, row 3 is tried and fails: 0.
    Request({5, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(SecuLockSendGate(1125, 500, 0, -1), 0);
    EXPECT_EQ(SecuLock().pendingType, 31);
    Lock(0);
    marriage = 14;
    Request({23, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(SecuLockSendGate(1125, 500, 0, -1), 1);
    Request({1});
    *reinterpret_cast<uint8_t*>(GetRequestBuffer() + 65) = 700 & 0xFF;
    GetRequestBuffer()[66] = 700 >> 8;
    Lock(0);
    EXPECT_EQ(SecuLockSendGate(1125, 500, 0, -1), 1);
    // With a card available and not active, entering waits once for the card.
    Lock(1);
    SecuLoginBlock b;
    b.hasLock = 1;
    b.level = 1;
    b.cardFeature = 1;
    SecuLockOnLogin(b);
    lockServices.card = 1;
    {
        std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
        const uint32_t account = 123456;
        std::memcpy(GetLoginAccountInfo().bytes, &account, 4);
    }
    ASSERT_TRUE(HasSecuCard());
    Request({'A', 'l', 'p', 'h', 'a'});
    EXPECT_EQ(SecuLockSendGate(10, 10000, 0, -1), 3);
    EXPECT_EQ(SecuLock().pendingType, 22);
    EXPECT_EQ(SecuLockSendGate(10, 10000, 0, -1), 0);  // level 1 has no row for 10
    // A test account never has a card.
    {
        std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
        const uint32_t account = 4002;
        std::memcpy(GetLoginAccountInfo().bytes, &account, 4);
    }
    EXPECT_FALSE(HasSecuCard());
}

TEST_F(SecuLockTest, HeldRequestLeavesOnceAfterTheRightPassword) {
    Connect();
    Lock(0);
    // A character deletion is held; the prompt asks for the key map.
    SafeCopyLine(reinterpret_cast<char*>(BeginRequest(20)), 32, "Alpha");
    SendRequest(20, 10000);
    EXPECT_EQ(SecuLock().pendingType, kSecuParkedDelete);
    EXPECT_EQ(SecuLock().promptByGate, 1);
    EXPECT_TRUE(GameRecorder().IsInputMasked());
    std::vector<Sent> sent = Received();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 52);
    EXPECT_EQ(sent[0].record[0], 20);
    EXPECT_EQ(sent[0].record[1], 1);
    // The key map arrives: the password dialog opens.
    Deliver(53, Result53(2, -1, 0, 4711, 1));
    EXPECT_EQ(GetSecuLockSessionId(), 4711);
    ASSERT_EQ(g_ui.size(), 1u);
    EXPECT_EQ(g_ui[0].index, kUiSecuPassword);
    EXPECT_EQ(SecuLock().openType, 0);
    // Another request built meanwhile does not touch the held one.
    SafeCopyLine(reinterpret_cast<char*>(BeginRequest(20)), 32, "Other");
    CmdSecuVerifyGate("abZ9");
    sent = Received();
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<uint8_t>& v = sent[0].record;
    EXPECT_EQ(v[0], 24);
    EXPECT_EQ(bytes::LoadLe32(v.data() + 1), 4711u);
    EXPECT_EQ(v[5], 4);
    EXPECT_EQ(std::vector<uint8_t>(v.begin() + 6, v.begin() + 10), (std::vector<uint8_t>{0, 1, 51, 61}));
    EXPECT_EQ(v[22], 1);
    // Verified: the held deletion leaves with its own record, once.
    Deliver(53, Result53(0, -1));
    EXPECT_TRUE(IsSecuUnlocked());
    EXPECT_FALSE(GameRecorder().IsInputMasked());
    Deliver(53, Result53(0, -1));
    sent = Received();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 20);
    EXPECT_STREQ(reinterpret_cast<const char*>(sent[0].record.data()), "Alpha");
    EXPECT_EQ(SecuLock().pendingType, kSecuNothingParked);
    EXPECT_EQ(SecuLock().promptByGate, 0);
}

TEST_F(SecuLockTest, WrongPasswordResults) {
    struct Case {
        int type, failures;
        const char* box;  // the game box's text, null: none
        bool prompt;
    } cases[] = {
        {1, 0, "您所输入的/C01财产安全密码/C00不正确，无法执行该操作。", false},
        {3, 0, "您所输入的/C01财产安全密码/C00不正确，如果已经忘记密码，您可以在各城市的“虚拟财产保护神”处强制解除密码。", false},
        {11, 2, nullptr, true},
        {11, 3, "您输入的验证密码不正确！建议您检查所设的密码或者重设密码。", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.failures));
        ClearSecuLockState();
        Lock(1);
        boxEvents.boxes.clear();
        g_ui.clear();
        SecuLock().parkingDisabled = true;
        Deliver(53, Result53(1, c.type, c.failures));
        if (c.box) {
            ASSERT_EQ(boxEvents.boxes.size(), 1u);
            EXPECT_EQ(boxEvents.boxes[0].second, c.box);
            EXPECT_FALSE(SecuLock().parkingDisabled);
        } else {
            EXPECT_TRUE(boxEvents.boxes.empty());
        }
        EXPECT_EQ(!g_ui.empty() && g_ui[0].index == kUiSecuPassword, c.prompt);
        EXPECT_FALSE(IsSecuUnlocked());
    }
    // Any other type in the world: a system line, and the gate's prompt flag goes.
    ClearSecuLockState();
    Lock(1);
    SetGameState(kStateInGame);
    SecuLock().promptByGate = 1;
    boxEvents.lines.clear();
    Deliver(53, Result53(1, -1));
    EXPECT_EQ(SecuLock().promptByGate, 0);
    ASSERT_FALSE(boxEvents.lines.empty());
}

TEST_F(SecuLockTest, PassResultSendsOnlyAParkedDeletion) {
    Connect();
    for (int parked : {1, 2}) {
        SCOPED_TRACE(parked);
        ClearSecuLockState();
        Lock(0);
        Request({'B', 'e', 't', 'a'});
        GetRequestBuffer()[0] = parked == 1 ? 'B' : 5;
        SecuLockPark(parked, 10000, 0, -1);
        Deliver(53, Result53(3, 2));
        EXPECT_TRUE(IsSecuUnlocked());
        const std::vector<Sent> sent = Received();
        if (parked == 1) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].id, 20);
            EXPECT_STREQ(reinterpret_cast<const char*>(sent[0].record.data()), "Beta");
        } else {
            EXPECT_TRUE(sent.empty());
        }
    }
}

// A card challenge (52/8) naming another pending type than the parked
// request's does not relabel it: after the card's success (52/7) the parked
// bytes leave as their own message, once; with nothing parked nothing leaves.
TEST_F(SecuLockTest, CardChallengeKeepsTheParkedType) {
    Connect();
    const int kinds[] = {kSecuParkedDelete, kSecuParkedEnter, 16, 12};
    auto challenge = [&](int32_t told) {
        std::vector<uint8_t> body(16, 0);
        body[0] = 8;
        bytes::StoreLe32(body.data() + 1, static_cast<uint32_t>(told));
        Deliver(52, body);
    };
    for (int parked : kinds) {
        for (int told : kinds) {
            SCOPED_TRACE(std::to_string(parked) + " told " + std::to_string(told));
            ClearSecuLockState();
            Lock(1);
            Request({'P', 'a', 'r', 'k'});
            SecuLockPark(parked, 10000, 0, -1);
            challenge(told);
            EXPECT_EQ(SecuLock().pendingType, parked);
            SecuLock().unlocked = true;  // the re-send passes the gate
            Deliver(52, {7, 0});
            const std::vector<Sent> sent = Received();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].id, SecuParkedKindOf(parked).messageId);
            ASSERT_FALSE(sent[0].record.empty());
            EXPECT_EQ(sent[0].record[0], 'P');  // the parked bytes, as their own message lays them out
            const std::string logged = "server names pending type " + std::to_string(told) + ", the parked request is " + std::to_string(parked);
            EXPECT_EQ(CountInLog(logged), told == parked ? 0 : 1);
        }
    }
    ClearSecuLockState();
    Lock(1);
    challenge(kSecuParkedDelete);
    SecuLock().unlocked = true;
    Deliver(52, {7, 0});
    EXPECT_TRUE(Received().empty());
}

// Key strokes stay out of a recording only while a lock dialog is open:
// however the dialog closes, the recorder takes input again, or a replay of
// the session would miss everything typed after it.
TEST_F(SecuLockTest, RecorderTakesInputAgainWhenTheDialogCloses) {
    Connect();
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<void()> close;
        bool masked;  // after the close: a replacing dialog keeps the mask
    };
    auto prompt = [] { SecuLockPrompt(0, kSecuPromptTitle, kSecuPromptText); };
    auto setUp = [] { OnSecuLockOpen(0); };  // asks for the key map, then the set-up dialog
    const Case cases[] = {
        {"prompt, cancel", prompt, [] { SecuLockDialogCancelled(); }, false},
        {"prompt, verified", prompt, [&] { Deliver(53, Result53(0, 0)); }, false},
        {"prompt, wrong", prompt, [&] { Deliver(53, Result53(1, 1)); }, false},
        {"prompt, account opened", prompt, [&] { Deliver(53, Result53(3, 0)); }, false},
        {"prompt stays open through a key map", prompt, [&] { Deliver(53, Result53(2, 0)); }, true},
        {"set-up, key map opens its dialog", setUp, [&] { Deliver(53, Result53(2, 0)); }, true},
        {"set-up dialog, cancel", [&] { setUp(); Deliver(53, Result53(2, 0)); }, [] { SecuLockDialogCancelled(); }, false},
        {"prompt, replaced by the verification", prompt, [&] { Deliver(53, Result53(2, 5)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSecuLockState();
        Lock(1);
        GameRecorder().SetInputMasked(false);
        c.open();
        ASSERT_TRUE(GameRecorder().IsInputMasked());
        c.close();
        EXPECT_EQ(GameRecorder().IsInputMasked(), c.masked);
        Received();
    }
}

// 52/13 result 0 shows the server's security page in the game device's
// second page: this client has no embedded browser, so the page says so and
// stays closed; the address never reaches the desktop's browser.
TEST_F(SecuLockTest, TheSecurityPageGoesToTheSecondWebPage) {
    yxtest::RecordedUrls opened;
    std::vector<uint8_t> body = {13, 0};
    for (char c : std::string(kSecurityIndexAddress)) body.push_back(static_cast<uint8_t>(c));
    Deliver(52, body);
    EXPECT_NE(Log().find("Web page 2 (account security): no embedded browser available"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("second web page"), std::string::npos) << Log();
    EXPECT_FALSE(GetWebPages().IsOpen(2));
    EXPECT_TRUE(opened.urls().empty());
}

TEST_F(SecuLockTest, PasswordCharacters) {
    const std::pair<char, int> cases[] = {{'a', 0}, {'z', 25}, {'A', 26}, {'Z', 51}, {'0', 52}, {'9', 61}, {' ', 191}, {'~', 29}};
    for (const auto& [c, code] : cases) EXPECT_EQ(MapSecuPasswordChar(c), code) << c;
    uint8_t out[32] = {};
    EXPECT_EQ(MapSecuPassword(std::string(40, 'b'), out), kSecuPasswordMax);
    EXPECT_EQ(out[15], 1);
    EXPECT_EQ(out[16], 0);
}

TEST_F(SecuLockTest, CardChallengeTextIsCut) {
    std::vector<uint8_t> body(80, 0);
    body[0] = 4;
    body[1] = 0;
    body[4] = 10;
    body[5] = 10;
    for (int i = 0; i < 70; ++i) body[6 + i] = static_cast<uint8_t>('A' + i % 26);
    for (int step = 0; step < 4; ++step) {
        g_ui.clear();
        SecuLock().cardStep = step;
        Deliver(52, body);
        ASSERT_EQ(g_ui.size(), 1u);
        EXPECT_EQ(g_ui[0].index, step < 2 ? kUiSecuCard : kUiSecuCardLevel);
        const std::string& a = g_ui[0].args;
        EXPECT_NE(a.find(",63,'ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJK'"), std::string::npos) << a;
    }
    // Negative rows count as none; a failure with code 31 clears the card reader.
    g_ui.clear();
    body[4] = 0xF6;
    SecuLock().cardStep = 0;
    Deliver(52, body);
    ASSERT_EQ(g_ui.size(), 1u);
    EXPECT_EQ(g_ui[0].args, "1,1,0,''");
    lockServices.card = 1;
    body[1] = 1;
    body[66] = 31;
    body[67] = 0;
    Deliver(52, body);
    EXPECT_EQ(lockServices.card, 0);
}

TEST_F(SecuLockTest, LockStateAndTheLogInBytes) {
    std::vector<uint8_t> login(4117, 0);
    login[4108] = 1;
    login[4109] = 2;
    bytes::StoreLe32(login.data() + 4110, 1700000000u);
    login[4114] = 1;
    login[4115] = 0xFF;
    login[4116] = 1;
    SetSecuUnlocked(true);
    SecuLockOnLogin(ReadSecuLoginBlock(login.data(), static_cast<int>(login.size())));
    EXPECT_TRUE(HasSecuLock());
    EXPECT_EQ(GetSecuLevel(), 2);
    EXPECT_EQ(SecuLock().clearTime, 1700000000);
    EXPECT_TRUE(IsSecuCardActive());
    EXPECT_TRUE(SecuLock().cardFeature);
    EXPECT_TRUE(NeedsMessengerCheck());
    EXPECT_FALSE(IsSecuUnlocked());
    // Map entry refreshes the lock byte and clears the parking.
    SecuLockPark(1, 500, 0, -1);
    std::vector<uint8_t> enter(200, 0);
    SecuLockOnMapEnter(enter.data(), static_cast<int>(enter.size()));
    EXPECT_FALSE(HasSecuLock());
    EXPECT_EQ(SecuLock().pendingType, -1);
    // Message 52 type 1: the state, then the level windows by the UI's queries.
    boxEvents.queries[33] = 1;
    Deliver(52, {1, 1, 1, 0, 0, 0, 0, 1});
    EXPECT_TRUE(HasSecuLock());
    EXPECT_EQ(GetSecuLevel(), 1);
    EXPECT_TRUE(IsSecuUnlocked());
    ASSERT_EQ(g_ui.size(), 2u);
    EXPECT_EQ(g_ui[0].index, kUiSecuLevelWindow);
    EXPECT_EQ(g_ui[1].args, "2");
}

TEST_F(SecuLockTest, KeyImagesBecomeSurfaces) {
    const std::filesystem::path dir = yxtest::GameDir() / "secukeys";
    std::vector<uint8_t> msg = Result53(2, -1, 0, 99, 1);
    for (int i = 0; i < kSecuKeyCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.gif", i);
        const std::string gif = yxtest::ReadFile(dir / name);
        ASSERT_FALSE(gif.empty()) << (dir / name) << " is missing: build target game_secu_keys";
        ASSERT_LT(gif.size(), 300u);
        bytes::StoreLe16(msg.data() + 18 + i * 302, static_cast<uint16_t>(gif.size()));
        std::memcpy(msg.data() + 20 + i * 302, gif.data(), gif.size());
    }
    SecuLock().openType = 3;
    Deliver(53, msg);
    for (int i = 0; i < kSecuKeyCount; ++i) {
        const int h = GetSecuKeyImage(i);
        ASSERT_NE(h, 0) << i;
        const Image* img = lockServices.display.surfaces.at(h).get();
        ASSERT_EQ(img->width, 16);
        // Two colours, each with the half alpha.
        std::set<uint32_t> colours;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) colours.insert(Pixel32(img, x, y));
        EXPECT_EQ(colours, (std::set<uint32_t>{0x80000000u, 0x80FFFFFFu})) << i;
    }
    // A key map of bad bytes keeps the old surfaces; a length beyond the
    // entry is cut to it.
    const int before = GetSecuKeyImage(5);
    std::vector<uint8_t> bad = Result53(2, -1, 0, 98, 1);
    bytes::StoreLe16(bad.data() + 18 + 5 * 302, 300);
    std::memset(bad.data() + 20 + 5 * 302, 'G', 300);
    lockServices.net->Dispatch(53, bad.data(), static_cast<int>(bad.size()));
    EXPECT_EQ(GetSecuKeyImage(5), before);
    bytes::StoreLe16(bad.data() + 18 + 61 * 302, 0xFFFF);
    lockServices.net->Dispatch(53, bad.data(), 18 + 61 * 302 + 10);
    EXPECT_EQ(GetSecuLockSessionId(), 98);
}

}  // namespace
}  // namespace nettest
