// The feature seam and the registry of the feature modules' messages.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "net/net_client.h"
#include "net/world/world_message_features.h"
#include "tests/support/test_support.h"

namespace {
// Checks which server messages and sub-types belong to feature modules, how a body reaches a
// registered handler, and what the neutral feature calls answer when no module stands behind them.
// The client log is echoed into g_lines and Count searches it, so many checks come down to how
// often a line was written. Claim is the handler the cases register, and it leaves its traces in
// globals. The globals and the registry outlive a case, which is why the fixture resets the
// registry on both sides of each one.
std::vector<std::string> g_lines;
void Echo(const char* line) { g_lines.emplace_back(line); }
// Counts lines, not occurrences, and matches any part of a line: a search for "type_9" would also
// find "type_90/12". Give enough of the text to be unambiguous.
int Count(const std::string& text) {
    int n = 0;
    for (const auto& l : g_lines) n += l.find(text) != std::string::npos;
    return n;
}

int g_calls = 0;
int g_lastLength = -1;
uint8_t g_firstByte = 0;
// An empty body is never read and leaves g_firstByte at 0, so only g_lastLength tells it from a
// body that starts with 0.
void Claim(const uint8_t* body, int length) {
    ++g_calls;
    g_lastLength = length;
    g_firstByte = length > 0 ? body[0] : 0;
}

class FeatureRows : public ::testing::Test {
protected:
    void SetUp() override {
        // Repeated texts are logged only once, so the record of texts already written is cleared
        // here; otherwise a line from an earlier case could be missing from this one.
        ClientLog::ResetErrorTexts();
        g_lines.clear();
        ClientLog::SetEcho(Echo);
        // Only the call count starts afresh. g_lastLength and g_firstByte keep their values from
        // an earlier case, so check them only after g_calls has risen.
        g_calls = 0;
        ResetServerMessageRegistry();
    }
    void TearDown() override {
        // Unhooks the echo so that later log output is not gathered. The registry reset after it
        // drops handlers a case leaves behind, as the sub-type case does with Claim.
        ClientLog::SetEcho(nullptr);
        ResetServerMessageRegistry();
    }
    NetClient client;
};
}  // namespace

TEST_F(FeatureRows, TheRowsAreTheFeatureModulesMessages) {
    for (int id : {42, 44, 50, 56, 57, 60, 63, 70, 84, 99, 100, 106, 107, 111, 1107, 1110, 1112, 1123, 1125})
        EXPECT_TRUE(IsFeatureServerMessage(id)) << id;
    // 45 and 90 are refused as whole messages although some of their sub-types are feature rows:
    // those two are claimed by sub-type, as the checks below show.
    for (int id : {12, 13, 43, 45, 62, 85, 90, 1109, 1111}) EXPECT_FALSE(IsFeatureServerMessage(id)) << id;
    // The pair decides, not the sub-type alone: 18 is no feature row under 45 but is one under 90.
    EXPECT_FALSE(IsFeatureServerSubMessage(45, 18));
    EXPECT_TRUE(IsFeatureServerSubMessage(45, 0));
    for (int sub : {9, 18, 22, 26}) EXPECT_TRUE(IsFeatureServerSubMessage(90, sub)) << sub;
    for (int sub : {0, 4, 8, 19, 20, 21, 27}) EXPECT_FALSE(IsFeatureServerSubMessage(90, sub)) << sub;
}

TEST_F(FeatureRows, AnUnclaimedRowIsLoggedOnceAndAClaimedOneReachesItsModule) {
    const uint8_t body[] = {7, 1, 2};
    client.Dispatch(63, body, 3);
    client.Dispatch(63, body, 3);
    // Two dispatches without a handler give one line, so a message the server keeps repeating does
    // not flood the log.
    EXPECT_EQ(Count("Unknown cmd type_63"), 1);
    RegisterServerMessage(63, Claim);
    client.Dispatch(63, body, 3);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_lastLength, 3);
    // Registering nullptr withdraws the handler. The dispatch that follows leaves g_calls at 1.
    RegisterServerMessage(63, nullptr);
    client.Dispatch(63, body, 3);
    EXPECT_EQ(g_calls, 1);
}

TEST_F(FeatureRows, SubTypesAreClaimedOneByOne) {
    const uint8_t body[] = {12, 5};
    DispatchFeatureSubMessage(90, 12, body, 2);
    EXPECT_EQ(Count("Unknown cmd type_90/12"), 1);
    RegisterServerSubMessage(90, 12, Claim);
    DispatchFeatureSubMessage(90, 12, body, 2);
    EXPECT_EQ(g_calls, 1);
    // The handler gets the body with its sub-type byte still in front: the first byte is 12, not
    // 5.
    EXPECT_EQ(g_firstByte, 12);
    // Registering a sub-type under a message without any is answered by a log line.
    RegisterServerSubMessage(12, 1, Claim);  // 12 has no sub-types
    EXPECT_EQ(Count("has no sub-types"), 1);
}

TEST_F(FeatureRows, TheNeutralModulesAnswerNotActiveAndLogOnce) {
    WorldMessageFeatures& f = MessageFeatures();
    EXPECT_FALSE(f.MailHasServerMails());
    EXPECT_FALSE(f.MailHasServerMails());
    // The neutral call accepts a null body of length 0. Failure is -1 here and for an index, while
    // a count answers 0.
    EXPECT_EQ(f.MailSetBody(nullptr, 0), -1);
    EXPECT_EQ(f.TaskIndex(5), -1);
    EXPECT_EQ(f.BuddyCount(), 0);
    // Three mail calls were made above, yet the missing module is named once.
    EXPECT_EQ(Count("MailMgr not available"), 1);
}

TEST_F(FeatureRows, EachDroppedCallIsNamedOnceBesideItsModule) {
    WorldMessageFeatures& f = MessageFeatures();
    const uint8_t body[] = {1, 2};
    struct Case {
        std::function<void()> call;
        const char* line;
    };
    // Each row pairs a call with the full line it must log. Arguments printed in a line make it a
    // text of its own, so SetMasterRegistered(1) and SetMasterRegistered(0) are each logged once.
    // The names in the lines often differ from the methods called: OnWardrobeSlot logs
    // MagicStore.SetSlotPart. The lambdas hold f and body by reference, and both outlive the loop.
    const Case cases[] = {
        {[&] { f.MailSetOptions(body, 2); }, "MailMgr.SetMailOptions skipped: module not available"},
        {[&] { f.OnTitleUpdate(body, 2); }, "TitleMgr.OnTitleUpdate skipped: module not available"},
        {[&] { f.SetTitleLists(body, 2); }, "TitleMgr.SetTitleLists skipped: module not available"},
        {[&] { f.SetTitleKind(7); }, "TitleMgr.SetTitleKind skipped: module not available"},
        {[&] { f.OnFamilyVote(0, body, 2); }, "FamilyVote.OnVoteResult skipped: module not available"},
        {[&] { f.OnFamilyVote(1, body, 2); }, "FamilyVote.OnVoteInfo skipped: module not available"},
        {[&] { f.SetMasterRegistered(true); }, "BuddyMgr.SetMasterRegistered(1) skipped: module not available"},
        {[&] { f.SetMasterRegistered(false); }, "BuddyMgr.SetMasterRegistered(0) skipped: module not available"},
        {[&] { f.SetMatchFlag(false); }, "PkMgr.SetMatchFlag(0) skipped: module not available"},
        {[&] { f.OnPkMatchMessage(body, 2); }, "PkMgr.OnPkMatchMessage skipped: module not available"},
        {[&] { f.ClearReviveOffers(); }, "ReviveOffers.ClearReviveOffers skipped: module not available"},
        {[&] { EXPECT_FALSE(f.ShowNextReviveOffer()); }, "ReviveOffers.ShowNextReviveOffer skipped: module not available"},
        {[&] { f.StartReviveCountdown(); }, "BattleField.StartReviveCountdown skipped: module not available"},
        {[&] { EXPECT_FALSE(f.IsInPWorld()); }, "PWorldMgr.IsInPWorld skipped: module not available"},
        {[&] { EXPECT_FALSE(f.IsQuestionActive()); }, "Quiz.IsQuestionActive skipped: module not available"},
        {[&] { f.AbortQuestion(); }, "Quiz.AbortQuestion skipped: module not available"},
        {[&] { EXPECT_FALSE(f.HasFamilyHouseRevive()); }, "FamilyHouse.HasHouseRevive skipped: module not available"},
        {[&] { EXPECT_FALSE(f.RefusesPetActor(2001)); }, "PetModule.RefusesPetActor skipped: module not available"},
        {[&] {
             std::string caption = "x";
             EXPECT_FALSE(f.FindSpecialPet(2001, caption));
         },
         "PetTable.FindSpecialPet skipped: module not available"},
        {[&] {
             // Starting from 5 shows that the neutral call writes 0 to both sizes instead of
             // leaving them untouched.
             int w = 5, h = 5;
             f.GetMonsterBlockSize(2001, w, h);
             EXPECT_EQ(w, 0);
             EXPECT_EQ(h, 0);
         },
         "MonsterSizes.GetMonsterBlockSize skipped: module not available"},
        {[&] { f.AddFightLog(FightLogEntry()); }, "FightLog.AddFightLog skipped: module not available"},
        {[&] { f.CountAutoCombatDamage(5); }, "AutoCombat.CountAutoCombatDamage skipped: module not available"},
        {[&] { f.OnPkMapEnter(98, 1, body, 2); }, "PkMgr.OnMapEnter skipped: module not available"},
        {[&] { f.SetPkRecordValues(1, 2); }, "PkMgr.SetRecordValues skipped: module not available"},
        {[&] { f.OnMagicStoreInfo(body, 2); }, "MagicStore.OnStoreInfo skipped: module not available"},
        {[&] { f.OnWardrobeSlot(3, 10143); }, "MagicStore.SetSlotPart skipped: module not available"},
        {[&] { f.OnWardrobeBarSlot(0, 1, 3); }, "MagicStore.SetBarItem skipped: module not available"},
        {[&] { f.RefreshOtherPlayer("甲"); }, "OtherPlayer.RefreshOtherPlayer skipped: module not available"},
        {[&] { f.ResetTimedItems(); }, "TimedItems.Reset skipped: module not available"},
        {[&] { f.LoadEntryModule(WorldMessageFeatures::EntryModule::FightTeam, body, 2); }, "FightTeam.OnMapEnter skipped: module not available"},
        {[&] { f.LoadEntryModule(WorldMessageFeatures::EntryModule::AttribPanel, body, 2); }, "AttribPanel.OnMapEnter skipped: module not available"},
        {[&] { f.LoadEntryModule(WorldMessageFeatures::EntryModule::InstanceMgr, body, 2); }, "InstanceMgr.OnMapEnter skipped: module not available"},
        {[&] { f.LoadEntryModule(WorldMessageFeatures::EntryModule::FieldBattle, body, 2); }, "FieldBattle.OnMapEnter skipped: module not available"},
        {[&] { f.LoadEntryModule(WorldMessageFeatures::EntryModule::AutoItem, body, 2); }, "AutoItemMgr.ReloadForPlayer skipped: module not available"},
        {[&] { f.LoadEntryModule(WorldMessageFeatures::EntryModule::AncientCards, body, 2); }, "AncientCards.OnMapEnter skipped: module not available"},
        {[&] { f.LoadEntryModule(WorldMessageFeatures::EntryModule::Pets, body, 2); }, "PetModule.OnMapEnter skipped: module not available"},
        {[&] { f.LoadEntryModule(WorldMessageFeatures::EntryModule::Titles, body, 2); }, "Titles.OnMapEnter skipped: module not available"},
        {[&] { f.LoadEntryModule(WorldMessageFeatures::EntryModule::Rack, body, 2); }, "RackShop.OnMapEnter skipped: module not available"},
    };
    for (const Case& c : cases) {
        // A count of 0 before the call proves that no earlier row wrote this line. Two rows with
        // the same text, or one text contained in another row's line, would therefore fail here.
        EXPECT_EQ(Count(c.line), 0) << c.line;
        c.call();
        // The second call is the real test: the count must still be 1 after it.
        c.call();
        EXPECT_EQ(Count(c.line), 1) << c.line;
    }
    // The module's own line stays one line, whatever the calls.
    // The wardrobe's module line is the world's, written when a look asks for it.
    EXPECT_EQ(Count("MagicStore not available"), 0);
    // PkMgr, for example, has four rows called twice each, and its eight calls still leave a
    // single module line.
    for (const char* module : {"MailMgr", "TitleMgr", "FamilyVote", "BuddyMgr", "PkMgr", "PetModule", "PetTable", "MonsterSizes", "FightLog", "AutoCombat", "OtherPlayer"})
        EXPECT_EQ(Count(std::string(module) + " not available"), 1) << module;
}
