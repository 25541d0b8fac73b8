// The shop, colour-jade, pet, family-activity and marriage messages (25, 36,
// 43, 100, 106, 1125) described field by field: the records the test server's
// scenarios send, written as raw bytes at the offsets the handlers read,
// survive an encode and a decode byte for byte, and each named field reads
// the value its raw offset held.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "net/proto/codec.h"
#include "ov_cs_layout.h"
#include "tests/support/test_support.h"

namespace {

namespace L = ov_cs;

// Record offsets of the named fields (the sub-type or operation byte first).
constexpr int kShopGoods = L::SvrShopList::entries + L::ShopGoodsList::entries;
constexpr int kShopBuyBack = L::SvrShopList::entries + L::ShopBuyBackList::entries;
constexpr int kJade = L::SvrJadeConsign::data, kPet = L::SvrPet::data, kFm = L::SvrFmActivity::data, kFp = L::SvrFpActivity::data;
constexpr int kMrg = L::SvrMarriage::data;

// The raw offsets the handlers read before the fields had names.
static_assert(kShopGoods == 8 && kShopBuyBack == 6 && L::SvrShopList::taxRate == 10374 && L::SvrShopList::kSize == 10376);
static_assert(kJade + L::JadeMarket::count == 5 && kJade + L::BowlderMarket::pairs == 2 && L::SvrJadeConsign::kSize == 4096);
static_assert(kPet + L::PetMsgSummon::attribs == 17 && kPet + L::PetMsgRename::name == 5 && kPet + L::PetMsgData::record == 3);
static_assert(L::SvrPet::modeValue == 6675 && L::SvrPet::form == 6679 && L::SvrPet::kSize == 6680);
static_assert(kFm + L::FmVoteRanking::mine == 565 && kFm + L::FmVoteRanking::place == 593);
static_assert(kFm + L::FmBonusRanking::mine == 645 && kFm + L::FmBonusRanking::place == 677);
static_assert(kFm + L::ExchangeList::offers == 37 && kFm + L::ExchangeList::dialogKind == 9893 && L::ExchangeOffer::kSize == 77);
static_assert(kFm + L::ExchangeResult::spent == 13 && kFm + L::ExchangeResult::results == 17 && L::SvrFmActivity::kSize == 9894);
static_assert(kFp + L::FpRegistration::nameCount == 21003 && kFp + L::FpRegistration::bonus == 22289 && L::SvrFpActivity::kSize == 22293);
static_assert(kFp + L::FpRanking::entries == 22 && kFp + L::FpVotes::entries == 21 && L::FpVoteEntry::kSize == 34);
static_assert(kMrg + L::MrgEngaged::second == 44 && kMrg + L::MrgSettings::guests == 16 && kMrg + L::MrgInvites::invites == 7);
static_assert(kMrg + L::MrgAction::placeId == 13 && kMrg + L::MrgWeddingNotice::second == 43 && kMrg + L::MrgParting::name == 8);
static_assert(L::MrgProposal::kSize == 298 && L::WeddingHours::kSize == 78 && L::SvrMarriage::kSize == 4096);

std::vector<uint8_t> Hex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}
std::string Le32(int32_t v) {
    char s[9];
    const uint32_t u = static_cast<uint32_t>(v);
    std::snprintf(s, sizeof s, "%02x%02x%02x%02x", u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF, u >> 24);
    return s;
}
std::string Gbk(const char* text) {  // already GBK at run time
    std::string s;
    for (const char* p = text; *p; ++p) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", static_cast<uint8_t>(*p));
        s += b;
    }
    return s;
}

struct Put {
    int at;
    std::string hex;
};
struct Read {
    int at;
    int width;  // 1, 2 or 4 (signed), or a text's width
    int64_t value;
    std::string text = {};
};
struct Case {
    const char* name;
    int id;
    std::vector<Put> puts;
    std::vector<Read> reads;
};

std::vector<Case> Cases() {
    const std::string lily = "4c696c79", tom = "546f6d", ann = "416e6e";
    std::string invites;  // three invitations of 68 bytes
    for (int i = 0; i < 3; ++i) invites += Le32(100 + i) + tom + std::string(58, '0') + ann + std::string(58, '0');
    std::string hours = "00" + std::string(10, '0');  // result 0, five carried bytes
    for (int h = 0; h < 24; ++h) hours += h == 9 ? "01e803" : "000500";
    return {
        {"25 goods", 25, {{0, Le32(30001)}, {4, "0202"}, {kShopGoods, Le32(3001) + Le32(10)}, {kShopGoods + 81, Le32(3002) + Le32(20)}, {10374, "0500"}},
         {{L::SvrShopList::npcId, 4, 30001}, {L::SvrShopList::count, 1, 2}, {L::SvrShopList::taxRate, 2, 5},
          {kShopGoods + 81 + L::ShopGoodsEntry::itemId, 4, 3002}, {kShopGoods + L::ShopGoodsEntry::firstValue, 4, 10}}},
        {"25 buy-back", 25, {{0, Le32(30001)}, {4, "0301"}, {kShopBuyBack, "01ff" + Le32(3001) + "00000000" + Le32(77)}},
         {{kShopBuyBack + L::ShopBuyBackEntry::slot, 1, -1}, {kShopBuyBack + L::ShopBuyBackEntry::itemId, 4, 3001},
          {kShopBuyBack + L::ShopBuyBackEntry::secondValue, 4, 77}}},
        {"25 repair prices", 25, {{0, Le32(33)}, {4, "0501"}, {6, "4301f40300000100000088130000"}},
         {{6 + L::RepairPriceEntry::code, 1, 0x43}, {6 + L::RepairPriceEntry::itemId, 4, 1012}, {6 + L::RepairPriceEntry::cost, 4, 5000}}},
        {"36 market", 36, {{0, "05"}, {1, "00000000010000002c01000007000000"}},
         {{kJade + L::JadeMarket::count, 4, 1}, {kJade + L::JadeMarket::pairs + L::JadePair::first, 4, 300},
          {kJade + L::JadeMarket::pairs + L::JadePair::second, 4, 7}}},
        {"36 own consignments", 36, {{0, "02"}, {1, "010b00000064000000c409000000000000"}},
         {{kJade + L::JadeMine::records + L::JadeRecord::value, 4, 100}, {kJade + L::JadeMine::records + L::JadeRecord::price, 4, 2500}}},
        {"36 bowlder market", 36, {{0, "22"}, {1, "012c01000007000000"}},
         {{kJade + L::BowlderMarket::count, 1, 1}, {kJade + L::BowlderMarket::pairs + L::JadePair::first, 4, 300}}},
        {"36 own bowlders", 36, {{0, "23"}, {1, "010b000000c40900000000000064000000a0860100"}},
         {{kJade + L::BowlderMine::records + L::BowlderRecord::left, 4, 100}, {kJade + L::BowlderMine::records + L::BowlderRecord::time, 4, 100000}}},
        {"36 result", 36, {{0, "1f"}, {1, "f8ffffff"}}, {{kJade + L::JadeResult::result, 4, -8}}},
        {"43 summon", 43, {{0, "00"}, {1, "000100dad6000014050000de03000000"}, {17, "0100" + std::string(4, '0') + Le32(1234)}, {6675, Le32(7)}, {6679, "02"}},
         {{kPet + L::PetMsgSummon::mode, 1, 1}, {kPet + L::PetMsgSummon::actorId, 4, 55002}, {kPet + L::PetMsgSummon::x, 4, 1300},
          {kPet + L::PetMsgSummon::attribs + L::PetAttribChanges::count, 2, 1},
          {kPet + L::PetMsgSummon::attribs + L::PetAttribChanges::changes + L::AttribChange::value, 4, 1234},
          {L::SvrPet::modeValue, 4, 7}, {L::SvrPet::form, 1, 2}}},
        {"43 ride", 43, {{0, "01"}, {1, "01000000" + Le32(1000) + Le32(60000)}},
         {{kPet + L::PetMsgRide::flag, 1, 1}, {kPet + L::PetMsgRide::speed, 4, 1000}, {kPet + L::PetMsgRide::speed2, 4, 60000}}},
        {"43 rename", 43, {{0, "03"}, {1, "00000000d0a1bada00"}}, {{kPet + L::PetMsgRename::name, 64, 0, "\xd0\xa1\xba\xda"}}},
        {"43 pet data", 43, {{0, "04"}, {1, "0000" + Le32(2003) + "1e"}, {3 + 137, "7f"}},
         {{kPet + L::PetMsgData::slot, 1, 0}, {kPet + L::PetMsgData::record, 4, 2003}, {kPet + L::PetMsgData::record + 137, 1, 127}}},
        {"43 arousal slot", 43, {{0, "06"}, {1, "000100f203"}},
         {{kPet + L::PetMsgArousal::source, 1, 1}, {kPet + L::PetMsgArousal::itemId, 2, 1010}}},
        {"43 notice", 43, {{0, "07"}, {1, lily}}, {{kPet + L::PetMsgNotice::text, 32, 0, "Lily"}}},
        {"100 vote ranking", 100,
         {{0, "00"}, {1, "03000000"}, {5 + 8, Gbk("青龙")}, {5 + 24, Le32(90)}, {5 + 28 + 8, Gbk("白虎")}, {5 + 28 + 24, Le32(80)},
          {565 + 8, Gbk("青龙")}, {565 + 24, Le32(90)}, {593, "0100"}},
         {{kFm + L::FmVoteRanking::count, 4, 3}, {kFm + L::FmVoteRanking::entries + 28 + L::FmVoteRank::value, 4, 80},
          {kFm + L::FmVoteRanking::entries + 28 + L::FmVoteRank::family, 16, 0, "白虎"}, {kFm + L::FmVoteRanking::place, 2, 1}}},
        {"100 bonus ranking", 100, {{0, "01"}, {1, "01000000"}, {5 + 8, Gbk("朱雀")}, {5 + 24, Le32(70)}, {645 + 24, Le32(70)}, {677, "0200"}},
         {{kFm + L::FmBonusRanking::entries + L::FmBonusRank::value, 4, 70}, {kFm + L::FmBonusRanking::mine + L::FmBonusRank::value, 4, 70},
          {kFm + L::FmBonusRanking::place, 2, 2}}},
        {"100 exchange list", 100,
         {{0, "02"}, {25, Le32(100) + Le32(60) + Le32(2) + Le32(1001) + Le32(30) + Le32(0) + "07"}, {37 + 77, Le32(1002) + Le32(50) + Le32(5) + "01ff"},
          {9893, "01"}},
         {{kFm + L::ExchangeList::total, 4, 100}, {kFm + L::ExchangeList::used, 4, 60}, {kFm + L::ExchangeList::count, 4, 2},
          {kFm + L::ExchangeList::offers + 77 + L::ExchangeOffer::stock, 4, 5}, {kFm + L::ExchangeList::offers + 77 + L::ExchangeOffer::kind, 1, 1},
          {kFm + L::ExchangeList::offers + 77 + L::ExchangeOffer::detail, 1, -1}, {kFm + L::ExchangeList::dialogKind, 1, 1}}},
        {"100 exchange result", 100, {{0, "04"}, {9, Le32(2) + Le32(10) + Le32(0) + Le32(1001) + Le32(0) + Le32(-2) + Le32(1002)}},
         {{kFm + L::ExchangeResult::spent, 4, 10}, {kFm + L::ExchangeResult::results + 12 + L::ExchangeOutcome::code, 4, -2}}},
        {"106 vote goods", 106, {{0, "00"}, {5, Le32(1001) + Le32(1002) + Le32(1003) + Le32(1004) + Le32(1005)}},
         {{kFp + L::FpVoteGoods::listed + 16, 4, 1005}}},
        {"106 vote code", 106, {{0, "02"}, {1, "fd"}}, {{kFp + L::FpCode::code, 1, -3}}},
        {"106 limits", 106, {{0, "04"}, {1, "0500" + Le32(100)}}, {{kFp + L::FpLimits::limit, 2, 5}, {kFp + L::FpLimits::bonus, 4, 100}}},
        {"106 registration", 106,
         {{0, "05"}, {1, "0100"}, {3, lily}, {3 + 69, "5a"}, {21003, "0100"}, {21005, lily}, {22285, "0600"}, {22287, "0100"}, {22289, Le32(200)}},
         {{kFp + L::FpRegistration::members + 69, 1, 0x5a}, {kFp + L::FpRegistration::names, 32, 0, "Lily"},
          {kFp + L::FpRegistration::limit, 2, 6}, {kFp + L::FpRegistration::bonus, 4, 200}}},
        {"106 entry", 106, {{0, "06"}, {1, Gbk("青龙")}, {17, Le32(7) + "0200" + "0300"}},
         {{kFp + L::FpEntry::family, 16, 0, "青龙"}, {kFp + L::FpEntry::second, 2, 2}, {kFp + L::FpEntry::third, 2, 3}}},
        {"106 bonus", 106, {{0, "07"}, {1, Gbk("青龙")}, {17, Le32(100) + "01" + Gbk("白虎")}, {38, Le32(50)}},
         {{kFp + L::FpRanking::count, 1, 1}, {kFp + L::FpRanking::entries + L::FpRankEntry::value, 4, 50}}},
        {"106 votes", 106, {{0, "08"}, {1, Gbk("青龙")}, {17, Le32(1) + Gbk("白虎")}, {53, "0900"}},
         {{kFp + L::FpVotes::count, 4, 1}, {kFp + L::FpVotes::entries + L::FpVoteEntry::votes, 2, 9}}},
        {"106 field ranking", 106, {{0, "0b"}, {1, Gbk("朱雀")}, {17, Le32(3) + "02"}, {22 + 20 + 16, Le32(40)}},
         {{kFp + L::FpRanking::entries + 20 + L::FpRankEntry::value, 4, 40}}},
        {"1125 result", 1125, {{0, "02"}, {1, "00000000fd"}}, {{kMrg + L::MrgResult::result, 1, -3}}},
        {"1125 engaged", 1125, {{0, "04"}, {7, "00"}, {12, lily}, {44, "4c756379"}},
         {{kMrg + L::MrgEngaged::result, 1, 0}, {kMrg + L::MrgEngaged::first, 32, 0, "Lily"}, {kMrg + L::MrgEngaged::second, 32, 0, "Lucy"}}},
        {"1125 hours", 1125, {{0, "16"}, {1, hours}},
         {{kMrg + L::WeddingHours::hours + 9 * 3 + L::HourSlot::full, 1, 1}, {kMrg + L::WeddingHours::hours + 9 * 3 + L::HourSlot::value, 2, 1000},
          {kMrg + L::WeddingHours::hours + L::HourSlot::value, 2, 5}}},
        {"1125 settings", 1125, {{0, "1c"}, {1, "0000000000706f106a15000b00060002004c696c79"}, {18 + 32, "4c756379"}},
         {{kMrg + L::MrgSettings::time, 4, 0x6a106f70}, {kMrg + L::MrgSettings::escort, 2, 21}, {kMrg + L::MrgSettings::escortCount, 2, 6},
          {kMrg + L::MrgSettings::guests + L::GuestBlock::count, 2, 2}, {kMrg + L::MrgSettings::guests + L::GuestBlock::names + 32, 32, 0, "Lucy"}}},
        {"1125 invited", 1125, {{0, "20"}, {1, "000000000001004c696c79"}},
         {{kMrg + L::MrgInvited::guests + L::GuestBlock::names, 32, 0, "Lily"}}},
        {"1125 refused", 1125, {{0, "24"}, {5, lily}, {37, "01"}}, {{kMrg + L::MrgRefused::name, 32, 0, "Lily"}, {kMrg + L::MrgRefused::flag, 1, 1}}},
        {"1125 guests", 1125, {{0, "26"}, {16, "3075" + ann}, {18 + 32, "426f62"}},
         {{kMrg + L::MrgGuests::guests + L::GuestBlock::count, 2, 30000}, {kMrg + L::MrgGuests::guests + L::GuestBlock::names + 32, 32, 0, "Bob"}}},
        {"1125 invitations", 1125, {{0, "33"}, {6, "03" + invites}},
         {{kMrg + L::MrgInvites::count, 1, 3}, {kMrg + L::MrgInvites::invites + 68 + L::WeddingInviteRecord::weddingId, 4, 101},
          {kMrg + L::MrgInvites::invites + 136 + L::WeddingInviteRecord::second, 32, 0, "Ann"}}},
        {"1125 server action", 1125, {{0, "65"}, {1, "050000000700000010780d6a" + Le32(3)}},
         {{kMrg + L::MrgAction::weddingId, 4, 5}, {kMrg + L::MrgAction::action, 2, 7}, {kMrg + L::MrgAction::serverTime, 4, 0x6a0d7810},
          {kMrg + L::MrgAction::placeId, 4, 3}}},
        {"1125 proposal", 1125, {{0, "66"}, {1, "0700000000000000" + lily}, {43, "6d61727279206d65"}},
         {{kMrg + L::MrgProposal::proposalId, 4, 7}, {kMrg + L::MrgProposal::proposer, 34, 0, "Lily"},
          {kMrg + L::MrgProposal::loveWords, 256, 0, "marry me"}}},
        {"1125 spouse", 1125, {{0, "67"}, {1, "090000000d00" + lily}},
         {{kMrg + L::MrgSpouse::id, 4, 9}, {kMrg + L::MrgSpouse::kind, 2, 13}, {kMrg + L::MrgSpouse::name, 32, 0, "Lily"}}},
        {"1125 wedding notice", 1125, {{0, "68"}, {5, "706f106a0000" + tom}, {43, ann}},
         {{kMrg + L::MrgWeddingNotice::time, 4, 0x6a106f70}, {kMrg + L::MrgWeddingNotice::first, 32, 0, "Tom"},
          {kMrg + L::MrgWeddingNotice::second, 32, 0, "Ann"}}},
        {"1125 music", 1125, {{0, "69"}, {9, "c800"}}, {{kMrg + L::MrgMusic::music, 2, 200}}},
        {"1125 parting", 1125, {{0, "6a"}, {5, "020000" + lily}}, {{kMrg + L::MrgParting::kind, 1, 2}, {kMrg + L::MrgParting::name, 32, 0, "Lily"}}},
        {"1125 intimacy", 1125, {{0, "6c"}, {1, "0802"}}, {{kMrg + L::MrgIntimacy::intimacy, 2, 520}}},
    };
}

int64_t ReadAt(const std::vector<uint8_t>& rec, int at, int width) {
    const uint8_t* p = rec.data() + at;
    if (width == 1) return static_cast<int8_t>(p[0]);
    if (width == 2) return static_cast<int16_t>(bytes::LoadLe16(p));
    return static_cast<int32_t>(bytes::LoadLe32(p));
}

class NamedFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = (yxtest::GameDir() / "resbin" / "ov_cs.bin").string();
        ASSERT_EQ(CodecLoad(path), 0) << "missing or refused " << path;
    }
    void TearDown() override { CodecRelease(); }
};

TEST_F(NamedFieldsTest, ScenarioRecordsComeThroughByteForByteAndReadByName) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        TypeMeta meta = ServerMessageMeta(c.id);
        ASSERT_TRUE(meta);
        const int size = meta.RecordSize();
        std::vector<uint8_t> rec(static_cast<size_t>(size), 0);
        for (const Put& p : c.puts) {
            const std::vector<uint8_t> b = Hex(p.hex);
            ASSERT_LE(p.at + static_cast<int>(b.size()), size) << p.at;
            std::memcpy(rec.data() + p.at, b.data(), b.size());
        }
        std::vector<uint8_t> wire(kServerMessageCapacity), back(static_cast<size_t>(size), 0xCC);
        const int n = EncodeServerMessage(c.id, wire.data(), static_cast<int>(wire.size()), rec.data(), size, 0);
        ASSERT_GT(n, 0);
        ASSERT_EQ(DecodeServerMessage(c.id, back.data(), size, wire.data(), n, 0), size);
        EXPECT_TRUE(back == rec) << "the decoded record differs from the one sent";
        for (const Read& r : c.reads) {
            if (r.text.empty() && r.width <= 4) {
                EXPECT_EQ(ReadAt(back, r.at, r.width), r.value) << "at " << r.at;
            } else {
                const char* t = reinterpret_cast<const char*>(back.data() + r.at);
                EXPECT_EQ(std::string(t, strnlen(t, static_cast<size_t>(r.width))), r.text) << "at " << r.at;
            }
        }
    }
}

// A sub-type the description does not name travels as the raw block it was
// before (the union's default member); the shop's kinds without a list of
// their own carry the list of none.
TEST_F(NamedFieldsTest, AnUndescribedSubTypeKeepsItsRawBlock) {
    for (int id : {25, 36, 43, 100, 106, 1125}) {
        SCOPED_TRACE(id);
        const int size = ServerMessageMeta(id).RecordSize();
        std::vector<uint8_t> rec(static_cast<size_t>(size), 0x11), wire(kServerMessageCapacity), back(static_cast<size_t>(size), 0xCC);
        const int selector = id == 25 ? L::SvrShopList::kind : 0;
        rec[static_cast<size_t>(selector)] = id == 25 ? 8 : 200;
        const int n = EncodeServerMessage(id, wire.data(), static_cast<int>(wire.size()), rec.data(), size, 0);
        ASSERT_GT(n, 0);
        ASSERT_EQ(DecodeServerMessage(id, back.data(), size, wire.data(), n, 0), size);
        if (id != 25) {
            EXPECT_TRUE(back == rec);
            continue;
        }
        EXPECT_EQ(ReadAt(back, L::SvrShopList::npcId, 4), 0x11111111);
        EXPECT_EQ(ReadAt(back, L::SvrShopList::taxRate, 2), 0x1111);
        size_t listed = 0;
        for (int i = L::SvrShopList::entries; i < L::SvrShopList::taxRate; ++i) listed += back[static_cast<size_t>(i)] != 0;
        EXPECT_EQ(listed, 0u);
    }
}

}  // namespace
