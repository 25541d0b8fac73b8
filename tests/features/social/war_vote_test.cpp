// The holy-war vote: the candidate list in a seeded random order or ranked
// by votes, the dialog's event, the vote's cap and what a vote sends, and
// the notice of a vote cast.
#include <algorithm>
#include <cstring>
#include <set>

#include "tests/features/social/family_war_fixture.h"
#include "world/item/item_container.h"
#include "world/msg_queue.h"

namespace famwar {
namespace {

struct Candidate {
    std::string name;
    int32_t first, second, votes;
};

// Message 90 sub 1 as the world passes it on: the body after the sub byte.
std::vector<uint8_t> VoteList(const std::vector<Candidate>& list, int mode, int announced = -1) {
    std::vector<uint8_t> b(704, 0);
    bytes::StoreLe16(b.data(), static_cast<uint16_t>(announced < 0 ? list.size() : announced));
    for (size_t i = 0; i < list.size() && i < 25; ++i) {
        uint8_t* s = b.data() + 2 + 28 * i;
        std::memcpy(s, list[i].name.data(), list[i].name.size());
        bytes::StoreLe32(s + 16, static_cast<uint32_t>(list[i].first));
        bytes::StoreLe32(s + 20, static_cast<uint32_t>(list[i].second));
        bytes::StoreLe32(s + 24, static_cast<uint32_t>(list[i].votes));
    }
    bytes::StoreLe16(b.data() + 702, static_cast<uint16_t>(mode));
    return b;
}

const std::vector<Candidate> kThree = {{"青龙", 1, 10, 300}, {"白虎", 2, 20, 900}, {"朱雀", 3, 30, 500}};

class WarVoteTest : public FamilyWarTest {
protected:
    void List(const std::vector<Candidate>& list, int mode, int announced = -1) {
        const std::vector<uint8_t> b = VoteList(list, mode, announced);
        hub.OnFamilyVote(1, b.data(), static_cast<int>(b.size()));
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const VoteFamily& f : vote->list()) out.push_back(f.name);
        return out;
    }
    void Result(int32_t cast, int32_t left, int32_t first, int32_t second) {
        uint8_t b[16];
        bytes::StoreLe32(b, static_cast<uint32_t>(cast));
        bytes::StoreLe32(b + 4, static_cast<uint32_t>(left));
        bytes::StoreLe32(b + 8, static_cast<uint32_t>(first));
        bytes::StoreLe32(b + 12, static_cast<uint32_t>(second));
        hub.OnFamilyVote(0, b, 16);
    }
    void Items(int a, int b) {
        C(1).ClearRange(0, C(1).GetCapacity());
        if (a > 0) C(1).SetAt(0, 12119, kItemBag, a);
        if (b > 0) C(1).SetAt(1, 12120, kItemBag, b);
    }
};

TEST_F(WarVoteTest, TheListIsShuffledBySeedOrRankedWhenDecided) {
    YxSrand(7);
    List(kThree, 0);
    const std::vector<std::string> first = Names();
    ASSERT_EQ(first.size(), 3u);
    YxSrand(7);
    List(kThree, 0);
    EXPECT_EQ(Names(), first);  // the same seed, the same order
    // Several seeds give more than one order, each a permutation.
    std::set<std::vector<std::string>> orders;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        YxSrand(seed);
        List(kThree, 0);
        std::vector<std::string> n = Names();
        std::sort(n.begin(), n.end());
        EXPECT_EQ(n, (std::vector<std::string>{"白虎", "青龙", "朱雀"}));  // byte order
        orders.insert(Names());
    }
    EXPECT_GT(orders.size(), 1u);
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        YxSrand(seed);
        List(kThree, 1);
        EXPECT_EQ(Names(), (std::vector<std::string>{"白虎", "朱雀", "青龙"}));
    }
    const auto fired = FiredArgs(kUiOnWarVote);
    ASSERT_FALSE(fired.empty());
    EXPECT_EQ(fired.back().rfind("'圣战投票','高手如林、家族鼎立。谁是你心目中的王者，获得投票数量最多的前六个家族", 0), 0u);
    EXPECT_EQ(fired.back().substr(fired.back().size() - 2), ",3");
    EXPECT_EQ(Str("select(1, GetVoteBtnInfo(0))"), "白虎");
    EXPECT_EQ(Num("select(2, GetVoteBtnInfo(0))"), 900);
    EXPECT_EQ(Num("select(3, GetVoteBtnInfo(0))"), 1);
    EXPECT_EQ(Str("select(1, GetVoteBtnInfo(3))"), "");
    EXPECT_EQ(Num("select(3, GetVoteBtnInfo(3))"), 1);
    // The count is clamped to the 25 slots and to the bytes.
    List(kThree, 0, 4000);
    EXPECT_EQ(vote->list().size(), 25u);
    const std::vector<uint8_t> cut = VoteList(kThree, 0);
    hub.OnFamilyVote(1, cut.data(), 2 + 28 * 2 + 5);
    EXPECT_EQ(vote->list().size(), 2u);
}

TEST_F(WarVoteTest, VotesAreCappedByVotesLeftAndItems) {
    YxSrand(3);
    List(kThree, 1);
    Items(5, 9);
    EXPECT_EQ(Num("select(2, GetVoteInfo())"), 9);
    EXPECT_EQ(Num("#(GetVoteInfo())"), 9);
    struct Case {
        int kind, count, a, b;
        bool sent;
    };
    const Case cases[] = {
        {0, 6, 0, 5, false}, {0, 5, 2, 0, true},   {1, 9, 2, 0, true},  {1, 10, 0, 9, false},
        {0, 0, 0, 5, false}, {2, 1, 0, 120, false}, {0, -3, 0, 5, false},
    };
    for (const Case& c : cases) {
        reqs.clear();
        const std::string call = "Vote(" + std::to_string(c.kind) + ", 0, " + std::to_string(c.count) + ")";
        EXPECT_EQ(Num("select(1, " + call + ")"), c.a) << call;
        reqs.clear();
        EXPECT_EQ(Num("select(2, " + call + ")"), c.b) << call;
        EXPECT_EQ(Reqs(90, 0).size(), c.sent ? 1u : 0u) << call;
    }
    reqs.clear();
    Run("Vote(1, 0, 3)");
    ASSERT_EQ(Reqs(90, 0).size(), 1u);
    const Req r = Reqs(90, 0)[0];
    EXPECT_EQ(r.U8(1), 2);  // item 12120
    EXPECT_EQ(r.I32(2), 3);
    EXPECT_EQ(r.I32(10), 2);  // 白虎 leads the decided list
    EXPECT_EQ(r.I32(14), 20);
    // An index naming nobody sends nothing but answers as a vote.
    reqs.clear();
    EXPECT_EQ(Num("select(1, Vote(0, 7, 1))"), 2);
    EXPECT_TRUE(reqs.empty());
    // No votes left.
    Result(0, 0, 1, 10);
    EXPECT_EQ(Num("select(1, Vote(0, 0, 1))"), 1);
    EXPECT_EQ(Num("select(2, Vote(0, 0, 1))"), 0);
    EXPECT_EQ(Num("select(2, GetVoteInfo())"), 0);
    Run("CloseVoteDlg()");
    ASSERT_EQ(Reqs(90, 2).size(), 1u);
    EXPECT_EQ(vote->list().size(), 3u);  // the list stays
}

TEST_F(WarVoteTest, AVoteCastIsToldAsANotice) {
    List(kThree, 0);
    Result(4, 116, 2, 20);
    EXPECT_EQ(vote->votesLeft(), 116);
    QueuedMsg* m = data_->GetMsgQueue(1307).PopFront();
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->text, "你已经成功向家族：白虎 投出4票。\n今天你还可以投116个投票道具。");
    // Unknown family or nothing cast: only the votes left change.
    Result(4, 100, 9, 9);
    Result(0, 99, 2, 20);
    EXPECT_EQ(vote->votesLeft(), 99);
    EXPECT_EQ(data_->GetMsgQueue(1307).PopFront(), nullptr);
}

}  // namespace
}  // namespace famwar
