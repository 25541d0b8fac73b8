// Team (27), results (28), quests (29), buddies (32), mail (35), summon
// offers (58), timed-lock notices (90) and the messenger bridge.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/account_data.h"
#include "core/byte_reader.h"
#include "net/world/chat_msgs.h"
#include "net/world/messenger_bridge.h"
#include "net/world/pet_records.h"
#include "net/world/social_msgs.h"
#include "net/world/timed_lock_msgs.h"
#include "net/world/world_message_features.h"
#include "ov_cs_layout.h"
#include "tests/net/world/world_msg_fixture.h"
#include "tests/support/link_tag_hook.h"
#include "tests/support/ui_event_record.h"
#include "ui/widget/ui_hooks.h"
#include "world/actor/player_team.h"
#include "world/client_info.h"
#include "world/game_services.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/msg_queue.h"
#include "world/skill/skill_mgr.h"

using worldmsg::Body;

namespace {
// Records what the handlers hand to the feature modules.
class Modules : public WorldMessageFeatures {
public:
    void TaskAdd(const uint8_t* record) override { added.push_back(record[0] | record[1] << 8); }
    void TaskRemove(int id, int list) override { removed.push_back(id * 10 + list); }
    void TaskBuildTree(int) override {}
    void TaskClear(int) override {}
    int TaskIndex(int) override { return 3; }
    void BuddySet(const uint8_t*) override { ++buddies; }
    void BuddyRemove(const uint8_t*) override { --buddies; }
    void BuddySort() override {}
    int BuddyCount() override { return buddies; }
    int BuddyFlags() override { return 6; }
    void BuddySetListValue(int v) override { listValue = v; }
    void MailDeleteMail(int32_t id, int) override { deleted.push_back(id); }
    void MailSort() override {}
    void MailSaveLocal() override {}
    int MailSetBody(const uint8_t*, int) override { return 4; }
    void MailAddLocalNotice(const char* text) override { localNotices.emplace_back(text); }
    std::vector<int> added, removed;
    std::vector<int32_t> deleted;
    std::vector<std::string> localNotices;
    int buddies = 0;
    int listValue = 0;
};

class SocialMsgs : public worldmsg::WorldMsgTest {
protected:
    void SetUp() override {
        WorldMsgTest::SetUp();
        SetWorldMessageFeatures(&modules);
    }
    void TearDown() override {
        SetWorldMessageFeatures(nullptr);
        WorldMsgTest::TearDown();
    }
    // A member record of a team message {name, flags at 48, actor id at 60}.
    static void Member(Body& b, int i, const char* name, int32_t id, int flag) {
        const int at = 46 + i * kTeamMemberSize;
        b.Text(at, name).U16(at + 48, flag).I32(at + 60, id);
    }
    std::vector<std::string> TeamNames() const {
        std::vector<std::string> out;
        const PlayerTeam* t = me->GetTeam();
        for (int i = 0; t && i < t->Count(); ++i) out.emplace_back(t->At(i).name);
        return out;
    }
    Modules modules;
};
}  // namespace

TEST_F(SocialMsgs, TeamWithNoMembersAndNoTeamChangesNothing) {
    Body b(ov_cs::SvrTeam::kSize);
    b.U8(0, 0).Text(1, "T");
    Send(27, b);
    EXPECT_FALSE(me->IsInTeam());
    EXPECT_EQ(events.CountEvent(1236), 0);
}

TEST_F(SocialMsgs, TeamMemberCountsAreClamped) {
    Body b(ov_cs::SvrTeam::kSize);
    b.U8(0, 0).Text(1, "T").U8(45, 127);
    for (int i = 0; i < 5; ++i) Member(b, i, i == 0 ? "Hero" : ("M" + std::to_string(i)).c_str(), 10 + i, i == 0 ? 2 : 0);
    Send(27, b);
    ASSERT_TRUE(me->IsInTeam());
    EXPECT_EQ(me->GetTeam()->Count(), 5);
    EXPECT_STREQ(me->GetTeam()->name, "T");
    EXPECT_TRUE(events.HasEvent(1236, 1, 1));
    // A negative count lists nobody: the team stays as it was.
    Body negative = b;
    negative.U8(45, 255);
    Send(27, negative);
    EXPECT_EQ(me->GetTeam()->Count(), 5);
    // A cut body holds two members only: those two are updated, none added.
    Body cut = b;
    cut.Resize(46 + 2 * kTeamMemberSize + 3);
    Member(cut, 1, "M1", 99, 0);
    Send(27, cut);
    EXPECT_EQ(me->GetTeam()->Count(), 5);
    EXPECT_EQ(me->GetTeam()->At(me->GetTeam()->FindMember("M1")).id, 99);
    // Removing the player's own entry ends the team.
    Body gone(ov_cs::SvrTeam::kSize);
    gone.U8(0, 2).U8(45, 1);
    Member(gone, 0, "Hero", 10, 2);
    Send(27, gone);
    EXPECT_FALSE(me->IsInTeam());
}

// The team message's rows in the order a team lives through them.
TEST_F(SocialMsgs, TeamRowsKeepTheMemberList) {
    struct Member {
        const char* name;
        int32_t id;
        int flag;
    };
    struct Row {
        const char* what;
        int op;
        std::vector<Member> members;  // 62-byte status entries for op 7
        std::vector<std::string> names;  // the team afterwards (empty: none)
        std::pair<int, int> event;       // the 1236 event raised
    } const rows[] = {
        {"new team", 0, {{"Ann", 20, 0}, {"Hero", 7, 0}, {"Lead", 21, 2}}, {"Lead", "Hero", "Ann"}, {1, 1}},
        {"members added", 1, {{"Bob", 22, 1}, {"Cid", 23, 0}}, {"Lead", "Hero", "Ann", "Cid", "Bob"}, {0, 1}},
        {"a listed member again", 1, {{"Ann", 20, 0}}, {"Lead", "Hero", "Ann", "Cid", "Bob"}, {0, 1}},
        {"a sixth is refused", 1, {{"Dan", 24, 0}}, {"Lead", "Hero", "Ann", "Cid", "Bob"}, {0, 1}},
        {"updated by name", 7, {{"Cid", 23, 0}, {"Nobody", 30, 0}}, {"Lead", "Hero", "Ann", "Cid", "Bob"}, {0, 0}},
        {"removed", 2, {{"Ann", 20, 0}, {"Nobody", 30, 0}}, {"Lead", "Hero", "Cid", "Bob"}, {0, 1}},
        {"the block again", 0, {{"Bob", 22, 0}}, {"Lead", "Hero", "Bob", "Cid"}, {0, 1}},
        {"the player's own name", 2, {{"Hero", 7, 0}}, {}, {0, 1}},
        {"no team: added", 1, {{"Eve", 25, 0}}, {}, {-1, -1}},
    };
    for (const Row& r : rows) {
        events.dispatched.clear();
        Body b(ov_cs::SvrTeam::kSize);
        b.U8(0, r.op).Text(1, "Crew");
        if (r.op == 7) {
            b.U8(33, static_cast<int>(r.members.size()));
            for (size_t i = 0; i < r.members.size(); ++i) {
                const int at = 34 + static_cast<int>(i) * 62;
                b.I32(at, r.members[i].id).Text(at + 5, r.members[i].name).I32(at + 49, 500).I32(at + 53, 250).U16(at + 57, 40);
            }
        } else {
            b.U8(45, static_cast<int>(r.members.size()));
            for (size_t i = 0; i < r.members.size(); ++i)
                SocialMsgs::Member(b, static_cast<int>(i), r.members[i].name, r.members[i].id, r.members[i].flag);
        }
        Send(27, b);
        EXPECT_EQ(TeamNames(), r.names) << r.what;
        if (r.event.first < 0) {
            EXPECT_EQ(events.CountEvent(1236), 0) << r.what;
        } else {
            EXPECT_TRUE(events.HasEvent(1236, r.event.first, r.event.second)) << r.what;
        }
        if (std::string(r.what) == "updated by name") {
            const PlayerTeamMember& cid = me->GetTeam()->At(me->GetTeam()->FindMember("Cid"));
            EXPECT_EQ(cid.hp, 250);
            EXPECT_EQ(cid.maxHp, 500);
            EXPECT_EQ(cid.level, 40);
            EXPECT_EQ(me->GetTeam()->At(me->GetTeam()->FindMember("Bob")).hp, 0);
        }
        if (std::string(r.what) == "a listed member again") {
            EXPECT_TRUE(events.HasLine("Ann已经在队伍中！"));
        }
    }
}

TEST_F(SocialMsgs, MapSignResultsReachTheSignsEvenWithoutRecords) {
    std::vector<std::pair<int, int>> fired;
    me->Signs().SetEventSink([&](int n, int shown) { fired.push_back({n, shown}); });
    uint8_t sign[48] = {};
    sign[0] = 9;
    sign[12] = 1;
    struct Case {
        int mode, count, records;
        std::vector<std::pair<int, int>> fired;
    } const cases[] = {
        {0, 1, 1, {{1, 1}, {3, 1}}},  // one sign set: its mark and entry panels show
        {1, 0, 0, {{1, 0}, {2, 0}}},  // none kept: both signs go
        {1, -3, 0, {{1, 0}, {2, 0}}},  // a negative count reads as none
        {0, 0, 0, {}},                 // nothing set, nothing shown
    };
    for (const Case& c : cases) {
        fired.clear();
        Body b(ov_cs::SvrResult::kSize);
        b.U8(0, 8).U8(1, static_cast<uint8_t>(c.mode)).U8(3, static_cast<uint8_t>(c.count));
        for (int i = 0; i < c.records; ++i) std::memcpy(b.bytes().data() + 4 + i * 48, sign, 48);
        Send(28, b);
        EXPECT_EQ(fired, c.fired) << "mode " << c.mode << " count " << c.count;
    }
    EXPECT_EQ(me->GetMapSignIndex(0), -1);
    EXPECT_EQ(me->GetMapSignIndex(1), -1);
}

TEST_F(SocialMsgs, QuestRemovalRaisesTheUnsignedIndex) {
    Body b(ov_cs::SvrTask::kSize);
    b.U8(0, 3).U8(1, 2).U16(2, 501).U16(2 + 134, 502);
    Send(29, b);
    EXPECT_EQ(modules.removed, (std::vector<int>{5010, 5020}));
    const int32_t expected = static_cast<int32_t>(static_cast<uint32_t>(-1) << 16 | 0u);
    EXPECT_TRUE(events.HasEvent(1241, 1, expected));
}

TEST_F(SocialMsgs, QuestCountsAreClamped) {
    Body b(ov_cs::SvrTask::kSize);
    b.U8(0, 1).U8(1, 255);
    for (int i = 0; i < 10; ++i) b.U16(2 + i * 134, 600 + i);
    b.U8(1342, 1).U16(1343, 0x7FFF);
    Send(29, b);
    EXPECT_EQ(modules.added.size(), 10u);
    EXPECT_TRUE(events.HasEvent(1241, 1, 3 << 16 | 1));
}

// Every record present is named, so each one the count reaches is set.
void NameBuddyRecords(Body& b, int size) {
    for (int at = 3; at + 37 <= size; at += 37) b.Text(at, "b");
}

TEST_F(SocialMsgs, BuddyCountsAreClamped) {
    Body b(ov_cs::SvrBuddy::kSize);
    b.U8(0, 0).U8(1, 3).U8(2, 0x7F);
    NameBuddyRecords(b, ov_cs::SvrBuddy::kSize);
    Send(32, b);
    EXPECT_EQ(modules.buddies, 100);
    EXPECT_EQ(modules.listValue, 3);
    EXPECT_TRUE(events.HasEvent(1277, 100, 2));
    Body neg(ov_cs::SvrBuddy::kSize);
    neg.U8(0, 2).U8(2, 0xF0);
    Send(32, neg);
    EXPECT_EQ(modules.buddies, 100);
    Body cut(ov_cs::SvrBuddy::kSize);
    cut.U8(0, 1).U8(2, 50).Resize(3 + 37 * 4 + 1);
    NameBuddyRecords(cut, 3 + 37 * 4 + 1);
    Send(32, cut);
    EXPECT_EQ(modules.buddies, 104);
}

// A frame padded past its records (zeros after the names sent) sets only
// the named ones: a nameless record is no buddy.
TEST_F(SocialMsgs, ABuddyRecordWithoutANameIsSkipped) {
    Body b(ov_cs::SvrBuddy::kSize);
    b.U8(0, 0).U8(2, 0x7F).Text(3, "Lily").Text(3 + 37 * 2, "Lucy");
    Send(32, b);
    EXPECT_EQ(modules.buddies, 2);
}

TEST_F(SocialMsgs, MessengerBuddyNeedsARunningMessenger) {
    AddPendingBuddyName("Ann");
    Body b(ov_cs::SvrBuddy::kSize);
    b.U8(0, 6).Text(1, "Ann").I32(33, 12345);
    Send(32, b);
    EXPECT_TRUE(events.HasLine("加好友失败，请检查外部Yx是否启动！"));
    events.lines.clear();
    b.Text(1, "Bob");
    Send(32, b);
    EXPECT_TRUE(events.lines.empty());
    ClearPendingBuddyNames();
}

TEST_F(SocialMsgs, MessengerBridgeAnswersNotLoggedInAndLogsEachCall) {
    EXPECT_EQ(IsYxLogin(), 0);
    EXPECT_EQ(IsYxLogin(), 0);
    EXPECT_EQ(GetYxStates(4001), 0);
    EXPECT_STREQ(GetYxWebAddress(), "");
    AddYxBuddy(9);
    EXPECT_EQ(CountInLog("messenger: IsYxLogin -> 0"), 2);
    EXPECT_EQ(CountInLog("messenger: GetYxStates(4001) -> 0"), 1);
    EXPECT_EQ(CountInLog("messenger: AddYxBuddy(9)"), 1);
    FetchMessengerFriendGroups();
    EXPECT_EQ(CountInLog("VazaDaGetFriendGroup"), 0);
    ArmMessengerFriendGroups();
    FetchMessengerFriendGroups();
    FetchMessengerFriendGroups();
    EXPECT_EQ(CountInLog("VazaDaGetFriendGroup"), 1);
}

TEST_F(SocialMsgs, MailDeletionAndAttachmentCountsAreClamped) {
    Body del(ov_cs::SvrMail::kSize);
    del.U8(0, 3).U16(1, 0x7FFF);
    for (int i = 0; i < 10; ++i) del.I32(3 + i * 5 + 1, 100 + i);
    del.Resize(3 + 10 * 5);
    Send(35, del);
    EXPECT_EQ(modules.deleted.size(), 10u);
    Body neg(ov_cs::SvrMail::kSize);
    neg.U8(0, 3).U16(1, 0xFFFF);
    Send(35, neg);
    EXPECT_EQ(modules.deleted.size(), 10u);

    Body mail(ov_cs::SvrMail::kSize);
    mail.U8(0, 4).I32(1, 9).U8(6, 1).Text(13, "Ann").U8(177, 0x7F);
    for (int i = 0; i < 10; ++i) mail.U8(178 + i * 181, 0).U8(178 + i * 181 + 1, 0).U16(178 + i * 181 + 2, 1001).I32(178 + i * 181 + 8, 1);
    Send(35, mail);
    EXPECT_EQ(C(25).CountFilled(), std::min(10, C(25).GetCapacity()));
    EXPECT_TRUE(events.HasEvent(1286, 4, 0));
    Body negAttach = mail;
    negAttach.U8(177, 0x80);
    Send(35, negAttach);
    EXPECT_EQ(C(25).CountFilled(), 0);
}

TEST_F(SocialMsgs, MailMoneyLimitText) {
    EXPECT_EQ(MailMoneyLimitText(2500000, 2000000),
              "收取这封邮件之后，您的现金总量将达到/C222金/C00，可能超过当前许可金钱上限/C222金"
              "/C00。按照游戏规则，超出金额下线后将被扣除。确定要收取这封邮件吗？");
    Body b(ov_cs::SvrMail::kSize);
    b.U8(0, 6).I32(1, 42).I32(5, 2500000).I32(9, 0).I32(13, 2000000);
    Send(35, b);
    EXPECT_EQ(GetPendingMailId(), 42);
    EXPECT_EQ(data_->messageBoxCode(), 113);
}

TEST_F(SocialMsgs, SummonOfferForAnUnknownSkillIsRefusedWithoutAsking) {
    Body b(ov_cs::SvrSummonOffer::kSize);
    b.U8(0, 3).Text(1, "Ann").U8(33, 1).I32(34, 987654);
    Send(58, b);
    EXPECT_EQ(data_->GetMsgQueue(1438).Size(), 0);
}

TEST_F(SocialMsgs, TimedLockAnswers) {
    struct Case {
        int result, code, place;
        int32_t item;
        const char* line;
    };
    // An item the descriptions know is named (the wooden sword, 1001); an
    // unknown one, or a pet, leaves the name empty.
    const Case cases[] = {{0, 3, 0, 0, "按时锁定成功！"},
                          {2, 3, 0, 0, "按时锁定失败！"},
                          {1, 15, 0, 0, "您在宠物栏中的物品\"\"按时锁定到期！"},
                          {1, 3, 3, 0, "您在角色面板中的物品\"\"按时锁定到期！"},
                          {1, 3, 3, 1001, "您在角色面板中的物品\"木剑\"按时锁定到期！"},
                          {1, 30, 0, 1001, "您的物品\"木剑\"按时锁定到期！"},
                          {1, 3, 1, 0, "您在仓库中的物品\"\"按时锁定到期！"},
                          {1, 3, 2, 0, "您在扩展仓库中的物品\"\"按时锁定到期！"},
                          {1, 3, 9, 0, "您的物品\"\"按时锁定到期！"}};
    for (const Case& c : cases) {
        events.lines.clear();
        Body b(ov_cs::SvrMessage90::kSize);
        b.U8(0, 4).U8(1, c.result).U8(2, c.code).I32(3, c.item).U8(7, c.place);
        Send(90, b);
        EXPECT_TRUE(events.HasLine(c.line)) << c.line;
    }
    EXPECT_EQ(modules.localNotices.size(), 7u);
    EXPECT_EQ(events.CountEvent(1309), 7);
}

// A lock that ran out on a pet (code 15) names the pet of the pet bag whose
// own pet id the message carries, as the pet bar names it; a pet the bag
// does not hold leaves the name empty; an item (code 3) is named by its
// description.
TEST_F(SocialMsgs, ARunOutLockNamesThePetByItsIdOrTheItem) {
    CItem* pet = C(24).SetAt(2, kPetItemId, kItemBag, 1);
    ASSERT_NE(pet, nullptr);
    bytes::StoreLe32(pet->MutableAttribs() + itemattr::kPetUid, 7001);
    std::memcpy(pet->MutableAttribs() + petrec::kName, "Lulu", 5);
    ASSERT_NE(C(24).SetAt(0, kPetItemId, kItemBag, 1), nullptr);  // another pet, id 0
    struct Case {
        int code;
        int32_t id;
        const char* line;
    };
    const Case cases[] = {{15, 7001, "您在宠物栏中的物品\"Lulu\"按时锁定到期！"},
                          {15, 7002, "您在宠物栏中的物品\"\"按时锁定到期！"},
                          {3, 1001, "您在背包中的物品\"木剑\"按时锁定到期！"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        events.lines.clear();
        modules.localNotices.clear();
        Send(90, Body(ov_cs::SvrMessage90::kSize).U8(0, 4).U8(1, 1).U8(2, c.code).I32(3, c.id).U8(7, 0));
        EXPECT_TRUE(events.HasLine(c.line));
        EXPECT_EQ(modules.localNotices, std::vector<std::string>{c.line});
    }
}

TEST_F(SocialMsgs, TimedLockRulesAnswerMinusOneForTheUnlockable) {
    C(1).SetAt(0, 1001, kItemBag, 1);
    EXPECT_EQ(IsItemTimeLocked(1, 0), -1);
    EXPECT_EQ(IsItemTimeLocked(3, 0), -1);
    EXPECT_FALSE(IsTimedLockContainer(1));
    EXPECT_TRUE(IsTimedLockContainer(7));
    data_->npcInteract() = NpcInteract{2, 5, 10};  // the family stash is open
    EXPECT_FALSE(IsTimedLockContainer(7));
}

TEST_F(SocialMsgs, FeatureSubTypesOfNinetyAreLoggedOnceEach) {
    for (int round = 0; round < 2; ++round) {
        Send(90, Body(ov_cs::SvrMessage90::kSize).U8(0, 12));
        Send(90, Body(ov_cs::SvrMessage90::kSize).U8(0, 24));
    }
    // Each names its sub-type, so a later one is not hidden behind the first.
    EXPECT_EQ(CountInLog("Unknown cmd type_90/12"), 1);
    EXPECT_EQ(CountInLog("Unknown cmd type_90/24"), 1);
}

// A hair-change offer lists what the player can pay for (the demo's style 1
// costs 500, its colour 1 costs 200; the others need items the bag lacks);
// with nothing affordable the player hears why.
TEST_F(SocialMsgs, HairOffersListTheChoicesThePlayerCanPayFor) {
    struct Case {
        int mode;
        uint32_t money;
        int event;  // -1: the refusal line
        const char* line;
    };
    const Case cases[] = {{2, 1000, 1, nullptr},
                          {0, 1000, 0, nullptr},
                          {2, 0, -1, "条件不够，不能改变发型"},
                          {0, 0, -1, "条件不够，不能染发"},
                          {1, 1000, -2, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " money " << c.money);
        events.dispatched.clear();
        events.lines.clear();
        g_pItemMgr->SetMoney(c.money, 0, -1);
        Body b(ov_cs::SvrResult::kSize);
        b.U8(0, 1).U8(1, c.mode);
        Send(28, b);
        if (c.event >= 0) {
            EXPECT_TRUE(events.HasEvent(1315, c.event, 1));
            EXPECT_TRUE(events.lines.empty());
        } else if (c.line) {
            EXPECT_EQ(events.CountEvent(1315), 0);
            EXPECT_TRUE(events.HasLine(c.line));
        } else {
            EXPECT_EQ(events.CountEvent(1315), 0);
            EXPECT_TRUE(events.lines.empty());
        }
    }
}

// The skill-learning page keeps its profession line: 100 clears it, the
// player's own profession sets it (0 meaning the base profession).
TEST_F(SocialMsgs, TheSkillLearningPageKeepsItsLine) {
    ASSERT_NE(g_pSkillMgr, nullptr);
    struct Case {
        int profession, base, line, kept, event;
    };
    const Case cases[] = {{3, 3, 3, 3, 3}, {3, 3, 100, 0, 0}, {0, 4, 0, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        events.dispatched.clear();
        g_pSkillMgr->SetLearnLine(-7);
        me->SetProfession(c.profession);
        me->SetBaseProfession(c.base);
        Body b(ov_cs::SvrResult::kSize);
        b.U8(0, 4).U8(1, c.line);
        Send(28, b);
        EXPECT_EQ(g_pSkillMgr->GetLearnLine(), c.kept);
        EXPECT_TRUE(events.HasEvent(1316, c.event, 0));
    }
    // Another profession's line is refused and the kept line stays.
    me->SetProfession(3);
    Body other(ov_cs::SvrResult::kSize);
    other.U8(0, 4).U8(1, 2);
    Send(28, other);
    EXPECT_EQ(g_pSkillMgr->GetLearnLine(), 4);
    EXPECT_EQ(data_->messageBoxCode(), 0);
}

// The summoner's skill is named from the descriptions: the summoned player
// need not know it. A skill (or level) the descriptions lack is refused.
TEST_F(SocialMsgs, SummonOffersNameTheSummonersSkill) {
    Body b(ov_cs::SvrSummonOffer::kSize);
    b.U8(0, 3).Text(1, "Ann").U8(33, 2).I32(34, 10003);
    Send(58, b);
    MsgQueue& q = data_->GetMsgQueue(1438);
    ASSERT_EQ(q.Size(), 1);
    EXPECT_STREQ(q.Front()->text, "Ann对您使用了旋风斩,您将被传送至新的位置，接受传送吗？");
    EXPECT_EQ(q.Front()->data, 3);
    q.Clear();
    b.U8(33, 9);
    Send(58, b);
    EXPECT_EQ(q.Size(), 0);
}

namespace {
class FullMailBox : public Modules {
public:
    int MailCountUnflagged() override { return 150; }
    void MailAddSystemMail(const char* text) override { systemMails.emplace_back(text); }
    std::vector<std::string> systemMails;
};
}  // namespace

// The full-mail-box warnings follow the role's "fullnote" option.
TEST_F(SocialMsgs, MailLimitWarningsFollowTheRolesOption) {
    ClientInfos().AddValue("mailfirstlimit", 100);
    ClientInfos().AddText("mailfull", "邮箱已满");
    FullMailBox full;
    SetWorldMessageFeatures(&full);
    RoleRecord* role = GetAccountData()->GetRoleRecord();
    for (int option : {0, 1}) {
        SCOPED_TRACE(option);
        events.lines.clear();
        full.systemMails.clear();
        role->SetSetting(36, option);
        Body b(ov_cs::SvrMail::kSize);
        b.U8(0, 2);
        Send(35, b);
        EXPECT_EQ(events.lines.size(), option ? 1u : 0u);
        EXPECT_EQ(full.systemMails.size(), option ? 1u : 0u);
    }
    SetWorldMessageFeatures(&modules);
}

// The team keeps the block's experience mode and covenant block.
TEST_F(SocialMsgs, TheTeamKeepsItsExperienceModeAndCovenantBlock) {
    Body b(ov_cs::SvrTeam::kSize);
    b.U8(0, 0).Text(1, "T").U8(33, 1).U8(45, 1);
    for (int i = 0; i < PlayerTeam::kCovenantBlockSize; ++i) b.U8(34 + i, 0x30 + i);
    Member(b, 0, "Hero", 7, 2);
    Send(27, b);
    ASSERT_NE(me->GetTeam(), nullptr);
    EXPECT_EQ(me->GetTeam()->expMode, 1);
    EXPECT_EQ(me->GetTeam()->covenantBlock[0], 0x30);
    EXPECT_EQ(me->GetTeam()->covenantBlock[PlayerTeam::kCovenantBlockSize - 1], 0x30 + PlayerTeam::kCovenantBlockSize - 1);
}

// Join requests, invitations, master and buddy requests wait with a copy of
// the server's record (zeros past a short body), owned by the message.
TEST_F(SocialMsgs, QueuedRequestsKeepACopyOfTheirRecord) {
    struct Case {
        int id, op;
        uint32_t event;
        int from, length;  // the copied range of the body
        int32_t value;
    };
    const Case cases[] = {{27, 3, 1234, 1, 4310, 0},
                          {27, 4, 1235, 1, 4308, 0},
                          {31, 0, 1244, 0, 300, 0},
                          {31, 3, 1244, 0, 300, 1},
                          {32, 3, 1278, 1, 292, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << "/" << c.op);
        data_->GetMsgQueue(c.event).Clear();
        Body b(c.from + 300);
        for (int i = 1; i < b.size(); ++i) b.U8(i, i & 0x7F ? i & 0x7F : 1);
        b.U8(0, c.op);
        Send(c.id, b);
        MsgQueue& q = data_->GetMsgQueue(c.event);
        ASSERT_EQ(q.Size(), 1);
        const auto* copy = dynamic_cast<const RecordPayload*>(q.Front()->payload.get());
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->bytes().size(), static_cast<size_t>(c.length));
        EXPECT_EQ(copy->bytes()[0], b.data()[c.from]);
        EXPECT_EQ(copy->bytes()[1], b.data()[c.from + 1]);
        EXPECT_EQ(copy->bytes().back(), c.from + c.length <= b.size() ? b.data()[c.from + c.length - 1] : 0);
        EXPECT_EQ(q.Front()->value, c.value);
        EXPECT_EQ(q.Front()->data, 0);
    }
}

// A two-person action invitation (90 sub 7, kind 1) waits in the general
// queue with the inviter and the action; other kinds ask nothing.
TEST_F(SocialMsgs, TwoPersonActionInvitationWaitsForAnAnswer) {
    MsgQueue& q = data_->GetMsgQueue(1452);
    q.Clear();
    Send(90, Body(ov_cs::SvrMessage90::kSize).U8(0, 7).U8(1, 3).Text(2, "Dancer"));
    EXPECT_FALSE(q.Contains(1452));
    Send(90, Body(ov_cs::SvrMessage90::kSize).U8(0, 7).U8(1, 1).Text(2, "Dancer").Text(34, "\xCC\xF8\xCE\xE8"));
    ASSERT_TRUE(q.Contains(1452));
    const QueuedMsg* m = q.Front();
    EXPECT_STREQ(m->sender, "Dancer");
    EXPECT_STREQ(m->text, "\xCC\xF8\xCE\xE8");
    q.Clear();
}

// The server's countdown (90 kind 8) is kept by the game data with the
// device tick it came at.
TEST_F(SocialMsgs, TheServerCountdownIsKeptByTheGameData) {
    const uint32_t before = data_->services().GetTick();
    Send(90, Body(ov_cs::SvrMessage90::kSize).U8(0, 8).I32(1, 300));
    const uint32_t after = data_->services().GetTick();
    EXPECT_EQ(data_->serverCountdown(), 300);
    EXPECT_GE(data_->serverCountdownTick(), before);
    EXPECT_LE(data_->serverCountdownTick(), after);
    uint32_t tick = 1;
    EXPECT_EQ(GetServerCountdown(&tick), 300);
    EXPECT_EQ(tick, data_->serverCountdownTick());
}

namespace {
class MailBodies : public Modules {
public:
    int MailSetBody(const uint8_t* body, int length) override {
        text = body && length > 1987 ? std::string(reinterpret_cast<const char*>(body + 1987)) : std::string();
        return 4;
    }
    std::string text;
};
}  // namespace

// A player's mail loses its links before it is shown; a mail from "系统"
// keeps them.
TEST_F(SocialMsgs, OnlyTheSystemsMailKeepsItsLinks) {
    MailBodies mails;
    SetWorldMessageFeatures(&mails);
    SetUiHook(kHookTagParse, GameLinkTagHook);
    struct Case {
        const char* sender;
        const char* shown;
    };
    const Case cases[] = {{"Ann", "abcdef"}, {"系统", "ab/Lx;cdef"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sender);
        Body b(ov_cs::SvrMail::kSize);
        b.U8(0, 4).I32(1, 9).Text(13, c.sender).Text(1988, "ab/Lx;cdef");
        Send(35, b);
        EXPECT_EQ(mails.text, c.shown);
    }
    ClearUiHooks();
    SetWorldMessageFeatures(&modules);
}

// Message 95 is the player's own covenant in its 12-byte form: kinds 1 and 3
// bring a new one (the old one goes whatever the kind), kind 2 ends it.
TEST_F(SocialMsgs, TheOwnCovenantComesAndGoesWithMessage95) {
    UiEventRecord fired;
    auto covenant = [&](int kind, int32_t id, uint32_t seconds, int bargain, int running) {
        Body b(ov_cs::SvrTeamCovenant::kSize);
        b.U8(ov_cs::SvrTeamCovenant::kind, kind).I32(ov_cs::SvrTeamCovenant::covenantId, id);
        b.I32(ov_cs::SvrTeamCovenant::seconds, static_cast<int32_t>(seconds));
        b.U8(ov_cs::SvrTeamCovenant::bargain, bargain).U8(ov_cs::SvrTeamCovenant::running, running);
        Send(95, b);
    };
    ASSERT_EQ(ov_cs::SvrTeamCovenant::kSize, TeamCovenant::kLongStateSize);
    covenant(1, 1, 3725, 1, 1);
    ASSERT_NE(me->GetCovenant(), nullptr);
    EXPECT_EQ(me->GetCovenant()->GetId(), 1);
    EXPECT_EQ(me->GetCovenant()->seconds, 3725u);
    EXPECT_TRUE(me->GetCovenant()->IsBargainEnabled());
    EXPECT_TRUE(me->GetCovenant()->IsRunning());
    EXPECT_EQ(fired.Of(149), std::vector<std::string>{"1"});
    EXPECT_EQ(fired.Of(152), std::vector<std::string>{"''"});  // an empty text
    covenant(3, 2, 10, 0, 0);
    ASSERT_NE(me->GetCovenant(), nullptr);
    EXPECT_EQ(me->GetCovenant()->GetId(), 2);
    EXPECT_FALSE(me->GetCovenant()->IsRunning());
    fired.Clear();
    covenant(2, 0, 0, 0, 0);  // no team: the covenant page closes
    EXPECT_EQ(me->GetCovenant(), nullptr);
    EXPECT_EQ(fired.Of(150), std::vector<std::string>{"0"});
    EXPECT_EQ(fired.Of(149), std::vector<std::string>{"0"});
    covenant(1, 1, 60, 0, 1);
    covenant(9, 1, 60, 0, 1);  // an unknown kind only takes the old one away
    EXPECT_EQ(me->GetCovenant(), nullptr);
    // A body cut short reads zeros past its end and never more than it has.
    const uint8_t cut[3] = {1, 2, 0};
    OnOwnCovenantMsg(cut, sizeof cut);
    ASSERT_NE(me->GetCovenant(), nullptr);
    EXPECT_EQ(me->GetCovenant()->GetId(), 2);
    OnOwnCovenantMsg(nullptr, 0);
    EXPECT_EQ(me->GetCovenant(), nullptr);
}

// Message 94 switches the bargain of the player's own covenant and of its
// team's; without either it changes nothing.
TEST_F(SocialMsgs, TheBargainSwitchReachesBothCovenants) {
    Body bargain(ov_cs::SvrBargain::kSize);
    bargain.U8(0, 1);
    Send(94, bargain);  // no covenant yet
    Body b(ov_cs::SvrTeam::kSize);
    b.U8(0, 0).Text(1, "T").U8(45, 1).U8(34, 1).U8(38, 1);  // covenant 1, running
    Member(b, 0, "Hero", 7, 2);
    Send(27, b);
    ASSERT_NE(me->GetTeam(), nullptr);
    ASSERT_NE(me->GetTeam()->GetCovenant(), nullptr);
    EXPECT_TRUE(me->GetTeam()->GetCovenant()->IsRunning());
    auto own = std::make_unique<TeamCovenant>();
    own->InitById(2);
    me->SetCovenant(std::move(own));
    Send(94, bargain);
    EXPECT_TRUE(me->GetCovenant()->IsBargainEnabled());
    EXPECT_TRUE(me->GetTeam()->GetCovenant()->IsBargainEnabled());
    bargain.U8(0, 0);
    Send(94, bargain);
    EXPECT_FALSE(me->GetCovenant()->IsBargainEnabled());
    EXPECT_FALSE(me->GetTeam()->GetCovenant()->IsBargainEnabled());
    me->SetCovenant(nullptr);
}
