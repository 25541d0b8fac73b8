// What a first map entry keeps of the server's player data: the server's
// halves of the game variables before any action hint can change a bit, so
// an upload never wipes the server's flags, and the character's own skills
// and free points, nothing of the one before.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "net/map_enter.h"
#include "tests/net/world/actor/actor_msg_fixture.h"
#include "world/game_data.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/world_requests.h"

namespace {

namespace me = map_enter;
using actortest::ActorMsgTest;
using actortest::Rec;

class UploadRecorder : public actortest::Requests {
public:
    void CmdSaveGameVars(int32_t half, const uint8_t b[8]) override {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
        uploads.push_back({half, v});
    }
    std::vector<std::pair<int, uint64_t>> uploads;
};

uint64_t Bit(int n) { return uint64_t{1} << ((n - 1) % 64); }

class EntryDataTest : public ActorMsgTest {
protected:
    void SetUp() override {
        ActorMsgTest::SetUp();
        SetWorldRequests(&recorder_);
    }
    void TearDown() override {
        SetWorldRequests(nullptr);
        ActorMsgTest::TearDown();
    }
    // The demo character's entry with the given server halves, skills and points.
    Rec Entry(uint64_t half0, uint64_t half1, const std::vector<uint16_t>& skills, int points) const {
        Rec r = MapEntry();
        for (int i = 0; i < 8; ++i) {
            r.U8(me::kGameVars0 + i, static_cast<int>(half0 >> (8 * i) & 0xFF));
            r.U8(me::kGameVars1 + i, static_cast<int>(half1 >> (8 * i) & 0xFF));
        }
        int n = 0;
        for (uint16_t id : skills)
            for (const auto& s : world_.skills)
                if (s.id == id) {
                    const auto bytes = s.Bytes();
                    for (size_t b = 0; b < bytes.size(); ++b) r.U8(me::kSkills + n * me::kSkillSize + static_cast<int>(b), bytes[b]);
                    ++n;
                }
        r.U8(me::kSkillCount, n);
        r.I16(me::kSkillPoints, points);
        return r;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock_.AdvanceMs(29);
            data_->Update();
        }
    }
    UploadRecorder recorder_;
};

TEST_F(EntryDataTest, TheServersFlagsAreKeptAndOnlyAChangeIsUploaded) {
    // Every hint the entry could show is known as shown, and the option flags
    // 119 and 127 are on at the server.
    uint64_t half0 = 0;
    for (int hint : {6, 7, 9, 30, 45, 48, 49, 51, 52, 99, 100}) half0 |= Bit(hint);
    const uint64_t half1 = Bit(119) | Bit(127);
    Enter(Entry(half0, half1, {}, 0));
    CMainPlayer* me = data_->mainPlayer();
    ASSERT_NE(me, nullptr);
    EXPECT_TRUE(me->GetGameVarBit(119));
    EXPECT_TRUE(me->GetGameVarBit(30));
    Frames(60);
    EXPECT_TRUE(recorder_.uploads.empty());
    // A hint never shown before: its bit goes up with the server's others.
    data_->ShowActionHint(20);
    Frames(60);
    ASSERT_EQ(recorder_.uploads.size(), 1u);
    EXPECT_EQ(recorder_.uploads[0], (std::pair<int, uint64_t>{0, half0 | Bit(20)}));
    // An option flag of the second half.
    me->SetGameVarBit(120, true);
    Frames(60);
    ASSERT_EQ(recorder_.uploads.size(), 2u);
    EXPECT_EQ(recorder_.uploads[1], (std::pair<int, uint64_t>{1, half1 | Bit(120)}));
}

TEST_F(EntryDataTest, AnEntryWithoutFlagsShowsItsHintsButUploadsOnlyWhatTheServerSent) {
    Enter(Entry(0, 0, {}, 0));
    Frames(60);
    // The entry's hints (6 and 30 at least) set bits of half 0 the server sent as empty.
    ASSERT_FALSE(recorder_.uploads.empty());
    for (const auto& u : recorder_.uploads) EXPECT_EQ(u.first, 0);
}

TEST_F(EntryDataTest, ASecondCharacterHasOnlyItsOwnSkillsAndPoints) {
    ASSERT_NE(g_pSkillMgr, nullptr);
    Enter(Entry(0, 0, {10001, 10002}, 5));
    const CSkill* first = g_pSkillMgr->FindSkill(10001);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->s.learned);
    EXPECT_EQ(g_pSkillMgr->skillPoints, 5);
    g_pSkillMgr->secondSetPoints = 9;

    Rec second = Entry(0, 0, {10003}, 2);
    second.Text(me::kName, "second");
    Enter(second);
    EXPECT_FALSE(g_pSkillMgr->FindSkill(10001)->s.learned);
    EXPECT_FALSE(g_pSkillMgr->FindSkill(10002)->s.learned);
    ASSERT_NE(g_pSkillMgr->FindSkill(10003), nullptr);
    EXPECT_TRUE(g_pSkillMgr->FindSkill(10003)->s.learned);
    EXPECT_EQ(g_pSkillMgr->skillPoints, 2);
    EXPECT_EQ(g_pSkillMgr->secondSetPoints, 0);
}


// The entry's tail: the experience bonus the character page shows and
// whether skills may be forgotten; a character without them reads zeros.
TEST_F(EntryDataTest, TheEntryGivesTheExperienceBonusAndTheForgetFlag) {
    ASSERT_NE(g_pSkillMgr, nullptr);
    Rec entry = Entry(0, 0, {}, 0);
    const int32_t values[me::kExpBonusCount] = {1800, 5000, 2, 1200, 600};
    for (int i = 0; i < me::kExpBonusCount; ++i) entry.I32(me::kExpBonus + 4 * i, values[i]);
    entry.U8(me::kCanForget, 1);
    Enter(entry);
    CMainPlayer* mp = data_->mainPlayer();
    ASSERT_NE(mp, nullptr);
    const CMainPlayer::ExpBonus& e = mp->ExpBonusValues();
    EXPECT_EQ(e.expireTime, 1800);
    EXPECT_EQ(e.expTotal, 5000);
    EXPECT_EQ(e.expTimes, 2);
    EXPECT_EQ(e.expLeft, 1200);
    EXPECT_EQ(e.expLeftStore, 600);
    EXPECT_TRUE(g_pSkillMgr->canForget);

    Rec plain = Entry(0, 0, {}, 0);
    plain.Text(me::kName, "second");
    Enter(plain);
    EXPECT_EQ(data_->mainPlayer()->ExpBonusValues().expTotal, 0);
    EXPECT_FALSE(g_pSkillMgr->canForget);
}

}  // namespace
