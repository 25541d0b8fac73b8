/*
 * Tests one hub object that spreads frame, world, dialog and message calls over modules, single
 * claimants and ranked joiners. The fakes append a short text for each call they get to one shared
 * list, so a test proves both who was reached and in what order by comparing one vector. The
 * fixture empties that list and the log text before a test and uninstalls the hub after it. Calls
 * go straight to the hub in most tests; Install is needed only where the global accessors, the
 * server message registry or the end of a run are under test.
 */
#include "features/base/feature_modules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/log.h"
#include "net/requests/request_writer.h"
#include "world/msg_queue.h"
#include "gameapi/tooltip_sources.h"
#include "gameapi/widget_hooks.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"
#include "world/world_modules.h"

namespace {

// Shared by the fakes below, so one vector shows the order across different objects. SetUp clears
// it once a test; a test that loops over cases clears it again itself.
std::vector<std::string> g_calls;
std::string g_log;
// A plain function has no object to write to, so the lines collect in the global text. The newline
// keeps neighbouring lines from running together when a test searches for a message.
void Echo(const char* line) { (g_log += line) += '\n'; }

// A module that records every call of the frame and the road it gets.
class RecordingModule : public FeatureModule {
public:
    // Only the pointer is kept, so the name must outlive the module; the string literals passed
    // here do.
    explicit RecordingModule(const char* name) : name_(name) {}
    const char* Name() const override { return name_; }
    void Tick(uint32_t ms) override { g_calls.push_back(std::string(name_) + ".Tick" + std::to_string(ms)); }
    void TickWorld(uint32_t ms) override { g_calls.push_back(std::string(name_) + ".TickWorld" + std::to_string(ms)); }
    // The stage goes in as its enum number: BeforeUi is recorded as "A.Draw2", so renumbering the
    // stages changes the expected texts.
    void Draw(WorldDrawStage s) override {
        g_calls.push_back(std::string(name_) + ".Draw" + std::to_string(static_cast<int>(s)));
    }
    void OnEnterWorld() override { g_calls.push_back(std::string(name_) + ".Enter"); }
    void OnLeaveWorld() override { g_calls.push_back(std::string(name_) + ".Leave"); }
    void OnCharacterChosen() override { g_calls.push_back(std::string(name_) + ".Chosen"); }
    void OnReturnToLogin() override { g_calls.push_back(std::string(name_) + ".Login"); }
    void OnRunEnd() override { g_calls.push_back(std::string(name_) + ".RunEnd"); }

private:
    const char* name_;
};

// An arena module that claims its group and a list kind in Install.
class ArenaModule : public FeatureModule, public WorldFeatures {
public:
    const char* Name() const override { return "Arena"; }
    // Adding the module to the hub is enough to run this; the tests get its answers without
    // installing the hub.
    void Install(FeatureModules& hub) override {
        hub.Claim(WorldGroup::Arena, *this, Name());
        hub.ClaimListRows(144, *this, Name());
        hub.ClaimFeatureWidget(56, *this, Name());
    }
    bool IsInArenaRoom() override { return true; }
    std::string GetArenaOwnerName() override { return "owner"; }
    // Both arguments are packed into one number, so the caller can tell that they arrived
    // unchanged: kind 144 and index 3 give 144 * 1000 + 3 = 144003.
    bool GetListRow(int kind, int index, ListRow& row) override {
        row.SetText(0, "room");
        row.number[0] = kind * 1000 + index;
        return true;
    }
    // Only x and the colour are recorded: widget 56 in a rectangle at x 7 with colour 5 gives
    // "widget56@7,5".
    void DrawFeatureWidget(int kind, const Rect& r, uint32_t colour) override {
        g_calls.push_back("widget" + std::to_string(kind) + "@" + std::to_string(r.x) + "," + std::to_string(colour));
    }
};

// Stands for a dialog owner in the fan-out test. The Soul record holds the length and ignores the
// bytes, so a null or zeroed body would do.
class Dialogs : public WorldMessageFeatures {
public:
    explicit Dialogs(const char* name) : name_(name) {}
    void RefreshItemDialogs() override { g_calls.push_back(std::string(name_) + ".Refresh"); }
    void OnSoulRefineModules(const uint8_t*, int length) override {
        g_calls.push_back(std::string(name_) + ".Soul" + std::to_string(length));
    }
    // Answers true for whatever kind it gets, so a false from the hub means that no owner was
    // found for that kind.
    bool OpenServiceDialog(int kind) override {
        g_calls.push_back(std::string(name_) + ".Open" + std::to_string(kind));
        return true;
    }

private:
    const char* name_;
};

// Each test gets a fresh hub, so claims and joins do not carry over. The global lists, the log
// echo and the message registry do outlive a test and need an explicit reset.
class FeatureModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_log.clear();
        ClientLog::ResetErrorTexts();
        ClientLog::SetEcho(Echo);
    }
    void TearDown() override {
        // The global accessors must not keep pointing at a hub about to be destroyed. Modules
        // declared in a test body are already gone here, so a test that installs the hub with such
        // modules has to uninstall it before it returns, or their OnRunEnd would be called on dead
        // objects.
        hub.Uninstall();
        ClientLog::SetEcho(nullptr);
    }
    FeatureModules hub;
};

// The hub has several base classes, and each base part can have its own address. The casts pick
// the matching part, so the comparison is between pointers of the same type.
TEST_F(FeatureModulesTest, InstalledHubAnswersEverySeamAndGivesThemBack) {
    hub.Install();
    EXPECT_EQ(&Features(), static_cast<WorldFeatures*>(&hub));
    EXPECT_EQ(&MessageFeatures(), static_cast<WorldMessageFeatures*>(&hub));
    EXPECT_EQ(&Modules(), static_cast<WorldModules*>(&hub));
    EXPECT_EQ(&GetCursorModes(), static_cast<CursorModes*>(&hub));
    EXPECT_EQ(&GetTooltipSources(), static_cast<TooltipSources*>(&hub));
    EXPECT_EQ(&GetItemServices(), static_cast<ItemServices*>(&hub));
    hub.Uninstall();
    EXPECT_NE(&Features(), static_cast<WorldFeatures*>(&hub));
    EXPECT_NE(&MessageFeatures(), static_cast<WorldMessageFeatures*>(&hub));
    EXPECT_NE(&Modules(), static_cast<WorldModules*>(&hub));
    EXPECT_NE(&GetCursorModes(), static_cast<CursorModes*>(&hub));
}

// With no module added, each query falls back to a fixed answer that callers can tell from a real
// one, such as -1 for the saved PK mode and -2 for the task state. Kind 144 is refused here, while
// the next test gets a row for it once a module has claimed it.
TEST_F(FeatureModulesTest, UnclaimedGroupsGiveTheNeutralAnswers) {
    EXPECT_FALSE(hub.IsInArenaRoom());
    EXPECT_EQ(hub.GetArenaOwnerName(), "");
    EXPECT_EQ(hub.GetSavedPkMode(), -1);
    EXPECT_EQ(hub.GetPkPriceFactor(3), 100);
    EXPECT_EQ(hub.GetTaskAcceptState(5), -2);
    EXPECT_EQ(hub.MailSetBody(nullptr, 0), -1);
    ListRow row;
    EXPECT_FALSE(hub.GetListRow(144, 0, row));
    EXPECT_FALSE(hub.OpenServiceDialog(7));
    // Own PK mode is kept by the neutral answer.
    hub.ChangePkMode(3, false);
    // The mode is the one neutral answer with a memory: 3 goes in through ChangePkMode and comes
    // back, with no owner involved.
    EXPECT_EQ(hub.GetPkMode(), 3);
}

// Ownership is looked up by group and by key, so a module that claims one group and two keys must
// not be asked about anything else.
TEST_F(FeatureModulesTest, OwnerAnswersItsGroupAndKeysOnly) {
    ArenaModule arena;
    hub.Add(arena);
    EXPECT_TRUE(hub.IsInArenaRoom());
    EXPECT_EQ(hub.GetArenaOwnerName(), "owner");
    ListRow row;
    ASSERT_TRUE(hub.GetListRow(144, 3, row));
    EXPECT_STREQ(row.text[0], "room");
    EXPECT_EQ(row.number[0], 144003);
    EXPECT_FALSE(hub.GetListRow(145, 3, row));  // another kind
    // Kinds below zero and far past the table must be turned away before they are used as an
    // index.
    EXPECT_FALSE(hub.GetListRow(-1, 0, row));
    EXPECT_FALSE(hub.GetListRow(100000, 0, row));
    hub.DrawFeatureWidget(56, Rect{7, 8, 9, 10}, 5);
    hub.DrawFeatureWidget(57, Rect{7, 8, 9, 10}, 5);  // nobody's: nothing drawn
    EXPECT_EQ(g_calls, (std::vector<std::string>{"widget56@7,5"}));
    EXPECT_FALSE(hub.IsLandWarActiveHere());  // a group it did not claim
}

// The first claim wins and a later one changes nothing. The return value tells the caller, and the
// log names both sides, which is why the claims pass a name.
TEST_F(FeatureModulesTest, SecondClaimIsRefusedAndLogged) {
    ArenaModule first, second;
    EXPECT_TRUE(hub.Claim(WorldGroup::Arena, first, "First"));
    EXPECT_TRUE(hub.Claim(WorldGroup::Arena, first, "First"));  // the same owner again is harmless
    EXPECT_FALSE(hub.Claim(WorldGroup::Arena, second, "Second"));
    // kListKinds is one past the last valid kind, so it is refused although nobody owns it.
    EXPECT_FALSE(hub.ClaimListRows(FeatureModules::kListKinds, second, "Second"));
    EXPECT_TRUE(hub.ClaimListRows(7, first, "First"));
    EXPECT_FALSE(hub.ClaimListRows(7, second, "Second"));
    const std::string log = g_log;
    EXPECT_NE(log.find("Second claims world group 0, already owned by First; refused"), std::string::npos) << log;
    EXPECT_NE(log.find("Second claims list kind 7, already owned by First; refused"), std::string::npos) << log;
}

// Refresh and soul refine calls go to all joiners by rank, while a service dialog goes to the one
// claimant of its kind. The soul modules join as Cap, Glove, Wing and must be called as Glove,
// Wing, Cap.
TEST_F(FeatureModulesTest, SharedCallsFanOutInTheirFixedOrder) {
    Dialogs refine("Refine"), upgrade("Upgrade"), pvp("Pvp"), glove("Glove"), cap("Cap"), wing("Wing");
    // Joined out of order: the ranks decide.
    hub.JoinItemDialogs(ItemDialogRank::PvpRefine, pvp, "Pvp");
    hub.JoinItemDialogs(ItemDialogRank::Refine, refine, "Refine");
    hub.JoinItemDialogs(ItemDialogRank::Upgrade, upgrade, "Upgrade");
    hub.JoinSoulRefine(SoulRefineRank::Cap, cap, "Cap");
    hub.JoinSoulRefine(SoulRefineRank::Glove, glove, "Glove");
    hub.JoinSoulRefine(SoulRefineRank::Wing, wing, "Wing");
    hub.ClaimServiceDialog(9, refine, "Refine");
    hub.ClaimServiceDialog(10, upgrade, "Upgrade");
    hub.RefreshItemDialogs();
    const uint8_t body[3] = {};
    hub.OnSoulRefineModules(body, 3);
    EXPECT_TRUE(hub.OpenServiceDialog(10));
    EXPECT_TRUE(hub.OpenServiceDialog(9));
    EXPECT_FALSE(hub.OpenServiceDialog(11));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Refine.Refresh", "Upgrade.Refresh", "Pvp.Refresh", "Glove.Soul3",
                                                 "Wing.Soul3", "Cap.Soul3", "Upgrade.Open10", "Refine.Open9"}));
}

// The handlers are plain functions and cannot carry a module, so they write to this separate list.
// SetUp does not know it; the test clears it itself.
std::vector<std::string> g_message60;
void UpgradeInfo60(const uint8_t*, int length) { g_message60.push_back("upgrade" + std::to_string(length)); }
void FlyEquip60(const uint8_t*, int length) { g_message60.push_back("fly" + std::to_string(length)); }

// The hub gathers the handlers of one message number by rank and puts itself into the registry as
// a single handler on Install. FlyEquip joins first here, yet the dispatch must reach UpgradeInfo
// first.
TEST_F(FeatureModulesTest, SharedServerMessageReachesItsModulesInRankOrder) {
    g_message60.clear();
    // The registry is global to the process. Resetting it before and after keeps handlers of other
    // tests out of this one and the other way round.
    ResetServerMessageRegistry();
    EXPECT_TRUE(hub.JoinServerMessage(60, SharedMessageRank::FlyEquip, &FlyEquip60, "FlyEquip"));
    EXPECT_TRUE(hub.JoinServerMessage(60, SharedMessageRank::UpgradeInfo, &UpgradeInfo60, "Upgrade"));
    // A rank holds one handler, so a second function at the FlyEquip rank is refused instead of
    // replacing the first.
    EXPECT_FALSE(hub.JoinServerMessage(60, SharedMessageRank::FlyEquip, &UpgradeInfo60, "Again"));
    // Only message numbers known to the hub as shared can be joined; 61 is not one of them.
    EXPECT_FALSE(hub.JoinServerMessage(61, SharedMessageRank::First, &UpgradeInfo60, "NotShared"));
    EXPECT_EQ(RegisteredServerMessage(60), nullptr);  // claimed once installed
    hub.Install();
    const uint8_t body[4] = {};
    DispatchFeatureMessage(60, body, 4);
    EXPECT_EQ(g_message60, (std::vector<std::string>{"upgrade4", "fly4"}));
    hub.Uninstall();
    // Uninstall has to take the number out of the registry again, or later messages would still be
    // sent to this hub.
    EXPECT_EQ(RegisteredServerMessage(60), nullptr);
    ResetServerMessageRegistry();
}

// Modules are called in the order they were added, whichever way they were handed over: A, then C,
// then B.
TEST_F(FeatureModulesTest, FrameAndRoadReachEveryModuleInRegistrarOrder) {
    RecordingModule a("A"), b("B");
    hub.Add(a);
    // This overload hands the module over to the hub. The other two are borrowed and have to stay
    // alive while the hub may call them.
    hub.Add(std::make_unique<RecordingModule>("C"));
    hub.Add(b);
    ASSERT_EQ(hub.ModuleCount(), 3);
    EXPECT_STREQ(hub.ModuleAt(1)->Name(), "C");
    // One past the last index answers null, so a caller may walk the modules until it gets null.
    EXPECT_EQ(hub.ModuleAt(3), nullptr);
    WorldModules& modules = hub;
    modules.Tick(16);
    modules.TickWorld(16);
    modules.Draw(WorldDrawStage::BeforeUi);
    modules.OnEnterWorld();
    modules.OnLeaveWorld();
    modules.OnCharacterChosen();
    modules.OnReturnToLogin();
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "A.Tick16", "C.Tick16", "B.Tick16", "A.TickWorld16", "C.TickWorld16", "B.TickWorld16",
                           "A.Draw2", "C.Draw2", "B.Draw2", "A.Enter", "C.Enter", "B.Enter", "A.Leave", "C.Leave",
                           "B.Leave", "A.Chosen", "C.Chosen", "B.Chosen", "A.Login", "C.Login", "B.Login"}));
}

// A replay plays again in the same process: the modules outlive the run, so
// the run's end (before its display goes) reaches each one, once.
TEST_F(FeatureModulesTest, TheRunsEndReachesEveryModuleOnce) {
    // The hub remembers whether it is installed, and only the step from installed to uninstalled
    // reports the run's end.
    RecordingModule a("A"), b("B");
    hub.Add(a);
    hub.Add(b);
    hub.Uninstall();  // never installed: no run ended
    EXPECT_TRUE(g_calls.empty());
    hub.Install();
    hub.Uninstall();
    // A repeated call must add nothing, or the list would hold four entries. TearDown relies on
    // this too: its own Uninstall comes when both modules are gone.
    hub.Uninstall();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.RunEnd", "B.RunEnd"}));
}

class SoulCursor : public CursorModes {
public:
    explicit SoulCursor(int n) : n_(n) {}
    int SoulItemUsesPending() override { return n_; }

private:
    int n_;
};

// The hub asks each joined cursor and adds the answers, 1 + 2 = 3, rather than stopping at the
// first that is not zero. With nobody joined the sum is 0.
TEST_F(FeatureModulesTest, SoulItemCursorsAddUp) {
    SoulCursor a(1), b(2);
    EXPECT_EQ(hub.SoulItemUsesPending(), 0);
    hub.JoinSoulItemCursor(a, "A");
    hub.JoinSoulItemCursor(b, "B");
    EXPECT_EQ(hub.SoulItemUsesPending(), 3);
}

// A module answering the requests it claimed, recording what it heard.
class QuestionModule : public FeatureModule {
public:
    explicit QuestionModule(const char* name) : name_(name) {}
    const char* Name() const override { return name_; }
    // One text holds the name, the event and the answer: event 1244 answered yes to Masters
    // becomes "Masters.1244y".
    void AnswerQuestion(const QueuedMsg& m, bool yes) override {
        g_calls.push_back(std::string(name_) + "." + std::to_string(m.eventId) + (yes ? "y" : "n"));
    }

private:
    const char* name_;
};

struct SentRequest {
    int id;
    int sub;
    std::string name;  // the text after the sub-code and the answer bytes
    // The second and third byte of the request, whatever it holds. In requests where the text
    // starts early these are letters of the name, so they are compared only in cases that list
    // them.
    int byte1, byte2;
};

// An answer can do up to three things: send the hub's own request, reach the module that claimed
// the event, and reach the family module, which hears every case in the table. Each row gives the
// event, its data and the answer, then the bytes and the calls expected.
TEST_F(FeatureModulesTest, QueueRequestsAreAnsweredByTheirEventAndHeardByTheFamily) {
    std::vector<SentRequest> sent;
    SetRequestObserver([&sent](int id, const uint8_t* r) {
        // The name follows the sub-code, or the answer byte (43), or the
        // kind and answer bytes (90).
        const int at = id == 31 ? 5 : id == 43 ? 2 : id == 90 ? 3 : 1;
        // No length is used for the text: the copy runs to the NUL that ends the name inside the
        // request.
        sent.push_back({id, r[0], std::string(reinterpret_cast<const char*>(r + at)), r[1], r[2]});
    });
    QuestionModule masters("Masters"), family("Family"), other("Other");
    EXPECT_TRUE(hub.ClaimQuestion(1244, masters));
    EXPECT_FALSE(hub.ClaimQuestion(1244, other));   // one owner
    EXPECT_FALSE(hub.ClaimQuestion(1228, other));   // the hub's own
    EXPECT_FALSE(hub.ClaimQuestion(1325, other));   // the family hears it anyway
    EXPECT_FALSE(hub.ClaimQuestion(1451, other));   // rides and two-person actions: the hub's
    EXPECT_FALSE(hub.ClaimQuestion(1452, other));
    EXPECT_TRUE(hub.ClaimFamilyQuestions(family));
    EXPECT_FALSE(hub.ClaimFamilyQuestions(other));
    const struct {
        uint32_t event;
        intptr_t data;
        bool yes;
        std::vector<int> request;  // id, sub[, byte 1, byte 2] (empty: nothing sent)
        const char* heard;         // the claimant's record, then the family's
    } cases[] = {
        {1228, 77, true, {26, 1}, "Family.1228y"},   // trade: yes 1, no 2, with the trader's id
        {1228, 77, false, {26, 2}, "Family.1228n"},
        {1235, 0, true, {27, 2}, "Family.1235y"},
        {1235, 0, false, {27, 3}, "Family.1235n"},
        {1278, 0, true, {32, 2}, "Family.1278y"},
        {1278, 0, false, {32, 3}, "Family.1278n"},
        {1281, 4, true, {32, 6}, "Family.1281y"},
        {1281, 4, false, {32, 7}, "Family.1281n"},
        {1438, 9, true, {58, 9}, "Family.1438y"},    // byte 0: the summon ticket
        {1439, 0, true, {27, 14}, "Family.1439y"},
        {1439, 0, false, {27, 15}, "Family.1439n"},
        {1244, 0, true, {}, "Masters.1244y,Family.1244y"},
        {1325, 0, true, {}, "Family.1325y"},        // never a master request
        {1442, 0, true, {}, "Family.1442y"},        // unclaimed: nothing sent
        {1451, 0, true, {43, 8, 1}, "Family.1451y"},   // the ride: accept byte, inviter
        {1451, 0, false, {43, 8, 0}, "Family.1451n"},
        {1452, 0, true, {90, 7, 2, 1}, "Family.1452y"},  // the two-person action: kind 2, accept
        {1452, 0, false, {90, 7, 2, 0}, "Family.1452n"},
        {1453, 0, true, {}, "Family.1453y"},  // fight teams: unclaimed here, nothing sent
    };
    for (const auto& c : cases) {
        // Both records are emptied for each case, so a request or call left from the case before
        // cannot satisfy this one.
        sent.clear();
        g_calls.clear();
        QueuedMsg m;
        m.eventId = c.event;
        std::snprintf(m.sender, sizeof m.sender, "%s", "Sender");
        m.data = c.data;
        hub.AnswerQuestion(m, c.yes);
        if (c.request.empty()) {
            EXPECT_TRUE(sent.empty()) << c.event;
        } else {
            // Must stop the test when it fails, since the next lines index sent[0].
            ASSERT_EQ(sent.size(), 1u) << c.event;
            EXPECT_EQ(sent[0].id, c.request[0]) << c.event;
            EXPECT_EQ(sent[0].sub, c.request[1]) << c.event;
            if (c.request.size() > 2) {
                EXPECT_EQ(sent[0].byte1, c.request[2]) << c.event;
            }
            if (c.request.size() > 3) {
                EXPECT_EQ(sent[0].byte2, c.request[3]) << c.event;
            }
            // These two requests carry a number from the message's data in place of the sender:
            // the trader's id for 1228 and the ticket for 1438.
            if (c.event != 1438 && c.event != 1228) {
                EXPECT_EQ(sent[0].name, "Sender") << c.event;
            }
        }
        // Joining the calls with commas makes the order part of the comparison:
        // "Masters.1244y,Family.1244y" requires the claimant before the family.
        std::string heard;
        for (const auto& call : g_calls) heard += (heard.empty() ? "" : ",") + call;
        EXPECT_EQ(heard, c.heard) << c.event;
    }
    // The observer holds a reference to a local vector, so it has to go before the test returns.
    SetRequestObserver(nullptr);
}

// A cell holds kTextBytes - 1 characters and the ending NUL. The text fills kTextBytes - 2 of
// them, so a cut by bytes would keep the first half of the two-byte character; the whole pair has
// to go instead.
TEST(ListRowTest, TextIsCutOnACharacterBoundary) {
    ListRow row;
    std::string text(ListRow::kTextBytes - 2, 'a');
    text += "\xB0\xA1";  // one GBK pair that would end past the cell
    row.SetText(1, text.c_str());
    EXPECT_EQ(std::string(row.text[1]), std::string(ListRow::kTextBytes - 2, 'a'));
    // Null counts as an empty text, so a caller need not check the pointer first.
    row.SetText(2, nullptr);
    EXPECT_STREQ(row.text[2], "");
    row.SetText(ListRow::kTexts, "x");  // outside the row: ignored
}

}  // namespace
