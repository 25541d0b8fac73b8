// The shop, colour-jade, pet, family-activity and marriage messages (25, 36,
// 43, 100, 106, 1125), message 90's feature blocks, the quiz, pworld,
// fight-team and title blocks (1107, 1110, 1112, 28) described field by field: the records the test server's
// scenarios send, written as raw bytes at the offsets the handlers read,
// survive an encode and a decode byte for byte, and each named field reads
// the value its raw offset held.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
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
// Both lists use the same bytes of the shop record, and the kind byte at 4 decides which is meant.
// Goods rows begin at 8 and buy-back rows at 6, because the goods list has two more bytes in front
// of its rows.
constexpr int kShopBuyBack = L::SvrShopList::entries + L::ShopBuyBackList::entries;
// Each of these is where a message's body begins. Offsets in namespaces such as JadeMarket count
// from the body, so a place in the record is the sum of the two: kJade + JadeMarket::count is 5.
constexpr int kJade = L::SvrJadeConsign::data, kPet = L::SvrPet::data, kFm = L::SvrFmActivity::data, kFp = L::SvrFpActivity::data;
constexpr int kMrg = L::SvrMarriage::data;

// The raw offsets the handlers read before the fields had names.
static_assert(kShopGoods == 8 && kShopBuyBack == 6 && L::SvrShopList::taxRate == 10374 && L::SvrShopList::kSize == 10376);
// Checked at compile time: a layout change that moves one of these fields stops the build, where
// the tests would otherwise write at the literal offsets and read somewhere else.
static_assert(kJade + L::JadeMarket::count == 5 && kJade + L::BowlderMarket::pairs == 2 && L::SvrJadeConsign::kSize == 4096);
static_assert(kPet + L::PetMsgSummon::attribs == 17 && kPet + L::PetMsgRename::name == 5 && kPet + L::PetMsgData::record == 3);
// modeValue and form lie behind the pet body whatever its sub-type: four bytes at 6675 and one at
// 6679 end the record at 6680.
static_assert(L::SvrPet::modeValue == 6675 && L::SvrPet::form == 6679 && L::SvrPet::kSize == 6680);
// The offsets follow from the table's size: rows of 28 bytes start at 5, so 20 of them end at 5 +
// 560 = 565, where mine starts, and one more row leads to place at 593.
static_assert(kFm + L::FmVoteRanking::mine == 565 && kFm + L::FmVoteRanking::place == 593);
// Bonus rows take 32 bytes, so the same sum gives 5 + 20 * 32 = 645 for mine and 645 + 32 = 677
// for place.
static_assert(kFm + L::FmBonusRanking::mine == 645 && kFm + L::FmBonusRanking::place == 677);
// Offers of 77 bytes start at 37 and leave room for 128: 37 + 128 * 77 = 9893, which is dialogKind
// and the record's last byte.
static_assert(kFm + L::ExchangeList::offers == 37 && kFm + L::ExchangeList::dialogKind == 9893 && L::ExchangeOffer::kSize == 77);
static_assert(kFm + L::ExchangeResult::spent == 13 && kFm + L::ExchangeResult::results == 17 && L::SvrFmActivity::kSize == 9894);
// Members of 70 bytes start at 3 and 300 of them end at 21003, where nameCount lies. The names
// follow two bytes later, and the four-byte bonus at 22289 ends the record at 22293.
static_assert(kFp + L::FpRegistration::nameCount == 21003 && kFp + L::FpRegistration::bonus == 22289 && L::SvrFpActivity::kSize == 22293);
static_assert(kFp + L::FpRanking::entries == 22 && kFp + L::FpVotes::entries == 21 && L::FpVoteEntry::kSize == 34);
static_assert(kMrg + L::MrgEngaged::second == 44 && kMrg + L::MrgSettings::guests == 16 && kMrg + L::MrgInvites::invites == 7);
static_assert(kMrg + L::MrgAction::placeId == 13 && kMrg + L::MrgWeddingNotice::second == 43 && kMrg + L::MrgParting::name == 8);
// A proposal is 8 bytes, a 34-byte name and 256 bytes of text, 298 together. The hours are a
// result byte, 5 carried bytes and 24 slots of 3 bytes, 78 together.
static_assert(L::MrgProposal::kSize == 298 && L::WeddingHours::kSize == 78 && L::SvrMarriage::kSize == 4096);

// Two digits make one byte, and the i + 1 bound drops a last single digit. std::stoi throws on a
// pair that holds no number, such as "zz", so a slip of that kind in a table ends the test.
std::vector<uint8_t> Hex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}
std::string Le32(int32_t v) {
    char s[9];
    // Goes through unsigned so that the shifts are well defined and a negative value gives its
    // two's complement bytes: -2 becomes feffffff. The nine characters of s hold eight digits and
    // the terminator.
    const uint32_t u = static_cast<uint32_t>(v);
    std::snprintf(s, sizeof s, "%02x%02x%02x%02x", u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF, u >> 24);
    return s;
}
std::string Gbk(const char* text) {  // already GBK at run time
    std::string s;
    for (const char* p = text; *p; ++p) {
        char b[3];
        // The cast matters where char is signed: a byte such as 0xC7 would widen to a negative int
        // and print as ffffffc7, of which the buffer keeps just "ff".
        std::snprintf(b, sizeof b, "%02x", static_cast<uint8_t>(*p));
        s += b;
    }
    return s;
}

// One write into the raw record, from offset at onwards. Writes are made in list order, so a later
// one may overlay an earlier one, and bytes that no write reaches stay zero.
struct Put {
    int at;
    std::string hex;
};
// One expected field. With an empty text and a width up to 4, value is compared as a signed
// number. Otherwise width is the size of the text field, text is what it must hold up to the first
// zero byte, and value is not used. The default for text lets a number be listed with three
// values.
struct Read {
    int at;
    int width;  // 1, 2 or 4 (signed), or a text's width
    int64_t value;
    std::string text = {};
};
// One record of message id: the raw writes that make it, and the fields that must read back by
// name after the round trip. An offset in puts is often a plain number and in reads a sum of
// layout names; that the two meet is what a case proves.
struct Case {
    const char* name;
    int id;
    std::vector<Put> puts;
    std::vector<Read> reads;
};

// Cases for the messages whose sub-type selects the body. The byte at 0 is that sub-type, apart
// from message 25, where a four-byte npcId comes first and the kind follows at 4. A case sets the
// fields its reads look at and leaves most of the record zero.
std::vector<Case> Cases() {
    // Names as hex digits, 4c 69 6c 79 being Lily. They bring no terminator or padding: inside a
    // record the untouched zero bytes behind them end the text.
    const std::string lily = "4c696c79", tom = "546f6d", ann = "416e6e";
    std::string invites;  // three invitations of 68 bytes
    // A row is a four-byte id (100, 101, 102) and two 32-byte names. A name of three letters takes
    // 3 bytes and the 58 zero digits 29 more. The rows are packed, so wrong padding would shift
    // the later ones, and the reads at 68 and 136 would show it.
    for (int i = 0; i < 3; ++i) invites += Le32(100 + i) + tom + std::string(58, '0') + ann + std::string(58, '0');
    std::string hours = "00" + std::string(10, '0');  // result 0, five carried bytes
    // An hour takes 3 bytes, a flag and a little-endian value: 01e803 is flag 1 with 1000, and
    // 000500 is flag 0 with 5. Hour 9 alone differs, so finding it at 9 * 3 proves the slot size.
    for (int h = 0; h < 24; ++h) hours += h == 9 ? "01e803" : "000500";
    // Later rows show the stride: the second shop item is written at kShopGoods + 81 and must read
    // back as 3002. Packed rows can be followed byte by byte. In the repair entry 43 is the code,
    // 01 is a byte without a read, f4030000 is item 1012, 01000000 is again without a read, and
    // 88130000 is the cost, 5000. Results are signed: f8ffffff is -8 in four bytes and fd is -3 in
    // one.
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

// Reads a little-endian field as a signed number: fd in one byte is -3 and feff in two is -2. An
// unsigned field with its top bit set therefore comes out negative, and its expected value has to
// be written that way. A width other than 1 or 2 reads four bytes. The caller must keep the whole
// field inside rec.
int64_t ReadAt(const std::vector<uint8_t>& rec, int at, int width) {
    const uint8_t* p = rec.data() + at;
    if (width == 1) return static_cast<int8_t>(p[0]);
    if (width == 2) return static_cast<int16_t>(bytes::LoadLe16(p));
    return static_cast<int32_t>(bytes::LoadLe32(p));
}

// Loads the codec's message description from the game data before each test and releases it
// afterwards, as the test bodies ask for record sizes and then encode and decode. Without that
// data the tests fail; they are not skipped.
class NamedFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = (yxtest::GameDir() / "resbin" / "ov_cs.bin").string();
        // A fatal failure in SetUp makes gtest leave out the test body but still call TearDown, so
        // CodecRelease also runs after a refused load.
        ASSERT_EQ(CodecLoad(path), 0) << "missing or refused " << path;
    }
    void TearDown() override { CodecRelease(); }
};

// Each case's record survives an encode and a decode byte for byte, and its
// named fields read the values put at their raw offsets.
void ExpectRecordsComeThrough(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // A whole table runs inside one test, so this trace is what names the failing case. An
        // ASSERT below leaves the function and drops the cases that follow; an EXPECT lets them
        // run.
        SCOPED_TRACE(c.name);
        TypeMeta meta = ServerMessageMeta(c.id);
        ASSERT_TRUE(meta);
        // The size comes from the loaded description, not from the layout header, so the bound
        // check below tests the hand-written offsets against what the codec itself will handle.
        const int size = meta.RecordSize();
        // Starts as zeros, which gives the texts their terminators and makes the bytes without a
        // write part of what must survive.
        std::vector<uint8_t> rec(static_cast<size_t>(size), 0);
        for (const Put& p : c.puts) {
            const std::vector<uint8_t> b = Hex(p.hex);
            // Must come before the copy, which would otherwise write past rec. Bytes that end
            // exactly at size are allowed, as in the war info case of message 45.
            ASSERT_LE(p.at + static_cast<int>(b.size()), size) << p.at;
            std::memcpy(rec.data() + p.at, b.data(), b.size());
        }
        // back starts as 0xCC so that a byte the decoder never writes stands out: rec holds zero
        // or a written value there, and the comparison fails. Starting from zero would hide such
        // gaps, because most of a record is zero.
        std::vector<uint8_t> wire(kServerMessageCapacity), back(static_cast<size_t>(size), 0xCC);
        const int n = EncodeServerMessage(c.id, wire.data(), static_cast<int>(wire.size()), rec.data(), size, 0);
        // Fatal, because n is the length handed to the decoder below and a zero or negative result
        // leaves nothing to decode.
        ASSERT_GT(n, 0);
        // The frame's length field is 16 bits.
        EXPECT_LT(n, 0xFFF0);
        // The decoder must report the size of the full record, however little of it the sub-type
        // uses, and it has to fill all of it.
        ASSERT_EQ(DecodeServerMessage(c.id, back.data(), size, wire.data(), n, 0), size);
        // Compares whole records, so a written byte that the description does not carry fails here
        // even if no read names it.
        EXPECT_TRUE(back == rec) << "the decoded record differs from the one sent";
        for (const Read& r : c.reads) {
            // A text entry reaches the other branch by its non-empty text or by a width above 4,
            // so an expected empty text needs a field wider than 4 bytes to be compared as text.
            if (r.text.empty() && r.width <= 4) {
                EXPECT_EQ(ReadAt(back, r.at, r.width), r.value) << "at " << r.at;
            } else {
                // strnlen stops at the field's width, so a text that fills its field without a
                // terminator is not read beyond it. Bytes behind a terminator are left to the
                // whole-record comparison.
                const char* t = reinterpret_cast<const char*>(back.data() + r.at);
                EXPECT_EQ(std::string(t, strnlen(t, static_cast<size_t>(r.width))), r.text) << "at " << r.at;
            }
        }
    }
}

TEST_F(NamedFieldsTest, ScenarioRecordsComeThroughByteForByteAndReadByName) { ExpectRecordsComeThrough(Cases()); }

// Message 90's feature blocks (wardrobe, foster, mountain teams, Taiji,
// ancient cards, flowers, time-limited items, pet circle) as the scenarios
// send them.
std::vector<Case> Message90Cases() {
    // Offsets in these blocks add up in steps: the sub-type's block, its data, then the field. The
    // steps are taken from the layout because the block headers differ: the foster block has its
    // operation at record offset 1, the circle block at offset 3.
    constexpr int k = L::SvrMessage90::data;  // after the sub-type byte
    constexpr int kFoster = k + L::Svr90Foster::data, kMt = k + L::Svr90Mountain::data, kTaiji = k + L::Svr90Taiji::data;
    constexpr int kFlower = k + L::Svr90Flower::data, kTime = k + L::Svr90TimeLimit::data, kCircle = k + L::Svr90Circle::data;
    constexpr int kCards = k + L::Svr90Cards::list;
    // Fourteen little-endian 16-bit values, 10, 20 and so on up to 140. The read at 2 * 13 looks
    // at the last one, 8c00, so a table that is one entry short or has another width fails.
    const std::string points = "0a0014001e00280032003c00460050005a0064006e00780082008c00";
    // A member is 40 bytes: the id 214e0000 (20001), a name of 6 bytes padded by 26 to 32, two
    // single bytes and the level 1e00 (30). The two members follow each other directly, so the
    // reads at + 40 depend on this padding.
    std::string member1 = "214e0000" + Gbk("\xb2\xe2\xca\xd4\xd5\xdf") + std::string(52, '0') + "01011e00";
    std::string member2 = "32750000" + Gbk("\xb6\xd3\xd3\xd1") + std::string(56, '0') + "01011c00";
    // A team is 47 bytes: two four-byte numbers, of which the second is the team id, a 32-byte
    // name, the instance (f5010000 is 501) and three single bytes. The last of these is the
    // password flag, 0 here and 1 for the second team.
    std::string team = "65000000" "01000000" + Gbk("\xcc\xec\xc9\xbd\xd2\xbb\xb6\xd3") + std::string(48, '0') + "f5010000" "020500";
    team += "66000000" "02000000" + Gbk("\xcc\xec\xc9\xbd") + std::string(56, '0') + "f6010000" "040501";
    // After 8 leading bytes, with the loaded count 2 and the value 40, come entries of 47 bytes.
    // In the first, d3070000 is monster 2003 and 2100 is level 33. The bonus 22000c0003 ends in
    // quality 3, 25 zero bytes bring the bonuses to 30, and the final 01 is the divine flag.
    std::string others = "0300000228000000" "00" "09000000" "09000000" "d3070000" "00" "2100" "22000c0003" + std::string(50, '0') + "01";
    // The second entry leaves all 30 bonus bytes zero and differs from the first in its monster,
    // d4070000 or 2004, which is read at + 47.
    others += "01" "08000000" "08000000" "d4070000" "00" "1400" + std::string(60, '0') + "01";
    // The byte at 0 is the sub-type in decimal form of the case name: 0c for 12, 1a for 26. Lists
    // again prove their stride by a later row: time-limited entries take 13 bytes, so slot 9 of
    // the second one must be found at + 13. Blocks written from an offset inside the data, such as
    // the blessing at kCircle + 73, check that the part before them has the expected size.
    return {
        {"90/7 two-person action", 90, {{0, "07"}, {1, "01"}, {k + L::Svr90AvatarAct::inviter, "44616e636572"}, {k + L::Svr90AvatarAct::action, "ccf8cee8"}},
         {{k + L::Svr90AvatarAct::kind, 1, 1}, {k + L::Svr90AvatarAct::inviter, 32, 0, "Dancer"},
          {k + L::Svr90AvatarAct::action, 256, 0, "\xcc\xf8\xce\xe8"}}},
        {"90/9 wardrobe bought", 90, {{0, "09"}, {1, "0100"}, {k + L::Svr90Wardrobe::data, "0c"}},
         {{k + L::Svr90Wardrobe::data + L::WardrobeCapacity::capacity, 1, 12}}},
        {"90/9 wardrobe bars", 90, {{0, "09"}, {1, "0800"}, {k + L::Svr90Wardrobe::data, "0000010002000300040005"}},
         {{k + L::Svr90Wardrobe::data + L::WardrobeBars::slots + L::WardrobeBarSlot::level, 1, 1},
          {k + L::Svr90Wardrobe::data + L::WardrobeBars::slots + 4 * 2 + L::WardrobeBarSlot::level, 1, 5}}},
        {"90/12 foster state", 90, {{0, "0c"}, {1, "03"}, {kFoster, "000100c800" + points}},
         {{kFoster + L::FosterState::hasPwd, 1, 1}, {kFoster + L::FosterState::maxAttr, 2, 200},
          {kFoster + L::FosterState::points + 2 * 13, 2, 140}, {kFoster + L::FosterState::changes, 2, 0}}},
        {"90/12 foster changes", 90, {{0, "0c"}, {1, "04"}, {kFoster, "00000100020003000400050006000700080009000a000b000c000d00"}},
         {{kFoster + L::FosterChanges::changes + 2 * 13, 2, 13}}},
        {"90/12 foster saved", 90, {{0, "0c"}, {1, "05"}, {kFoster, "140028003c005000640078008c00a000b400c800dc00f000040118012c0102"}},
         {{kFoster + L::FosterSaved::points + 2 * 13, 2, 280}, {kFoster + L::FosterSaved::maxAttr, 2, 300}, {kFoster + L::FosterSaved::growPeriod, 1, 2}}},
        {"90/12 foster flag", 90, {{0, "0c"}, {1, "07"}, {kFoster, "01"}}, {{kFoster + L::FosterFlag::flag, 1, 1}}},
        {"90/14 team list", 90, {{0, "0e"}, {1, "01"}, {kMt, "0102000000" + team}},
         {{kMt + L::MtTeamList::count, 4, 2}, {kMt + L::MtTeamList::teams + L::MtTeamEntry::teamId, 4, 1},
          {kMt + L::MtTeamList::teams + L::MtTeamEntry::name, 32, 0, "\xcc\xec\xc9\xbd\xd2\xbb\xb6\xd3"},
          {kMt + L::MtTeamList::teams + 47 + L::MtTeamEntry::instance, 4, 502}, {kMt + L::MtTeamList::teams + 47 + L::MtTeamEntry::password, 1, 1}}},
        {"90/14 own team", 90, {{0, "0e"}, {1, "03"}, {kMt + 10, "f5010000"}, {kMt + 46, "0200" + member1 + member2}},
         {{kMt + L::MtOwnTeam::instance, 4, 501}, {kMt + L::MtOwnTeam::count, 1, 2},
          {kMt + L::MtOwnTeam::members + L::MtMember::name, 32, 0, "\xb2\xe2\xca\xd4\xd5\xdf"},
          {kMt + L::MtOwnTeam::members + 40 + L::MtMember::actorId, 4, 30002}, {kMt + L::MtOwnTeam::members + 40 + L::MtMember::level, 2, 28}}},
        {"90/14 members", 90, {{0, "0e"}, {1, "08"}, {kMt, "02" + member1 + member2}, {kMt + 401, "01"}},
         {{kMt + L::MtMemberList::members + L::MtMember::profession, 1, 1}, {kMt + L::MtMemberList::state, 1, 1}}},
        {"90/18 taiji status", 90, {{0, "12"}, {1, "0c"}, {kTaiji, "d2040000030002010700" "0a000b000c000d000e000f00" "00"}},
         {{kTaiji + L::TaijiStatus::exp, 4, 1234}, {kTaiji + L::TaijiStatus::level, 2, 3}, {kTaiji + L::TaijiStatus::paidInfusions, 1, 1},
          {kTaiji + L::TaijiStatus::state + L::TaijiState::free, 2, 7}, {kTaiji + L::TaijiStatus::state + L::TaijiState::points + 10, 2, 15}}},
        {"90/18 taiji wash", 90, {{0, "12"}, {1, "02"}, {kTaiji, "5b1b6400"}},
         {{kTaiji + L::TaijiWash::holes + L::TaijiHole::card, 2, 7003}, {kTaiji + L::TaijiWash::holes + L::TaijiHole::value, 2, 100}}},
        {"90/18 taiji dialog", 90, {{0, "12"}, {1, "0a"}, {kTaiji, "02"}}, {{kTaiji + L::TaijiValue::value, 1, 2}}},
        {"90/22 cards", 90, {{0, "16"}, {1, "0200"}, {kCards, "0221cb00000022cb000001"}, {kCards + L::AncientCardList::suitCount, "0107"}},
         {{kCards + L::AncientCardList::count, 1, 2}, {kCards + L::AncientCardList::cards + 5 + L::AncientCardEntry::itemId, 4, 52002},
          {kCards + L::AncientCardList::cards + 5 + L::AncientCardEntry::slot, 1, 1}, {kCards + L::AncientCardList::suits, 1, 7}}},
        {"90/23 flower sent", 90, {{0, "17"}, {1, "02"}, {kFlower, "010300000004000000526f736500"}},
         {{kFlower + L::FlowerSent::first, 4, 3}, {kFlower + L::FlowerSent::second, 4, 4}, {kFlower + L::FlowerSent::name, 32, 0, "Rose"}}},
        {"90/23 flower notice", 90, {{0, "17"}, {1, "03"}, {kFlower, "0500000006000000416e6e00"}},
         {{kFlower + L::FlowerNotice::second, 4, 6}, {kFlower + L::FlowerNotice::sender, 32, 0, "Ann"}}},
        // The ranking rows share the block's bytes: a level after row 0's name survives.
        {"90/23 flower ranking", 90, {{0, "17"}, {1, "04"}, {kFlower, "014d65"}, {kFlower + 33, "0500"}, {kFlower + 35, "07000000" "00" "01" + Gbk("Best")}, {kFlower + 75, Le32(70)}},
         {{kFlower + L::FlowerBlock::kind, 1, 1}, {kFlower + L::FlowerBlock::count, 4, 7}, {kFlower + L::FlowerBlock::flag, 1, 1},
          {kFlower + L::FlowerBlock::text, 34, 0, "Best"}, {kFlower + L::FlowerBlock::value, 4, 70}, {kFlower + 33, 2, 5}}},
        {"90/23 flower board", 90, {{0, "17"}, {1, "06"}, {kFlower, "06546f70"}, {kFlower + 36, Le32(500)}, {kFlower + 40 + 39, "4c696c79"}},
         {{kFlower + L::FlowerBoard::flag, 1, 6}, {kFlower + L::FlowerBoard::text, 35, 0, "Top"}, {kFlower + L::FlowerBoard::value, 4, 500},
          {kFlower + L::FlowerBoard::rows + 39, 32, 0, "Lily"}}},
        {"90/24 time-limited list", 90, {{0, "18"}, {1, "06"}, {kTime, "0200010d0000000000000000000009010d00000000000000000000"}, {kTime + 53, "01" "03" + Le32(3330) + Le32(100) + Le32(5)}},
         {{kTime + L::TimeLimitList::count, 1, 2}, {kTime + L::TimeLimitList::entries + 13 + L::TimeLimitedEntry::slot, 1, 9},
          {kTime + L::TimeLimitList::entries + L::TimeLimitedEntry::itemId, 4, 3329}, {kTime + L::TimeLimitList::otherCount, 1, 1},
          {kTime + L::TimeLimitList::others + L::TimeLimitedEntry::firstUse, 4, 100}, {kTime + L::TimeLimitList::others + L::TimeLimitedEntry::value, 4, 5}}},
        {"90/26 own circle", 90, {{0, "1a"}, {1, "0000"}, {3, "01"}, {kCircle, "020100011e000000000700000007000000d3070000"}, {kCircle + 73, "0100" + Le32(600) + "00" "0100" "3200" "02"}},
         {{kCircle + L::CircleOwn::state + L::CircleState::level, 1, 2}, {kCircle + L::CircleOwn::state + L::CircleState::circleValue, 4, 30},
          {kCircle + L::CircleOwn::state + L::CircleState::entries + L::CircleEntry::monster, 4, 2003},
          {kCircle + L::CircleOwn::blessing + L::BlessingState::time, 4, 600},
          {kCircle + L::CircleOwn::blessing + L::BlessingState::results + L::CircleBonus::value, 2, 50}}},
        {"90/26 others' circle", 90, {{0, "1a"}, {1, "0000"}, {3, "0c"}, {kCircle, others}},
         {{kCircle + L::OthersCircleState::loadedCount, 1, 2}, {kCircle + L::OthersCircleState::circleValue, 4, 40},
          {kCircle + L::OthersCircleState::entries + L::OthersCircleEntry::level, 2, 33},
          {kCircle + L::OthersCircleState::entries + L::OthersCircleEntry::bonus + L::CircleBonus::quality, 1, 3},
          {kCircle + L::OthersCircleState::entries + L::OthersCircleEntry::divine, 1, 1},
          {kCircle + L::OthersCircleState::entries + 47 + L::OthersCircleEntry::monster, 4, 2004}}},
    };
}

TEST_F(NamedFieldsTest, Message90FeatureBlocksComeThroughByteForByteAndReadByName) { ExpectRecordsComeThrough(Message90Cases()); }

// The quiz's progress and two-choice question (1107), the pworld ranking
// (1110), the fight-team blocks (1112) and the title lists (28 sub 9).
std::vector<Case> QuizRankingTeamAndTitleCases() {
    constexpr int kQuiz = L::SvrQuiz::data, kPw = L::SvrPWorld::data, kFt = L::SvrFightTeam::data, kTitles = L::SvrResult::data;
    // The progress block is nested in the quiz header, so a place in the record is body plus
    // progress plus field.
    constexpr int kProgress = kQuiz + L::QuizHeader::progress;
    // Packed little-endian fields without padding: the third, 0500, is the 5 questions, and the
    // first Le32 is the 30 of elapsed. The 0200 near the end announces two star rows of 3 bytes.
    // The second, 0300ff, ends in used, and ff reads as -1.
    const std::string progress = "0100" "0200" "0500" "0100" "0200" + Le32(30) + "0300" + Le32(20) + Le32(20) + Le32(9) + "0200" "020001" "0300ff";
    // One leading byte, then the first member in 51 bytes: a name of 6 bytes padded to 24, level
    // 1e00 (30), one byte, and the family Lions padded from 5 to 24.
    std::string rankEntry = "01" + Gbk("\xca\xd8\xce\xc0\xbc\xd7") + std::string(36, '0') + "1e00" "03" + Gbk("Lions") + std::string(38, '0');
    // The 4 * 102 digits are four empty members of 51 bytes, which have to be there because the
    // fields behind them lie at fixed places. Then come grade 4, one byte, 300 seconds, the score
    // 8403 (900), the year ea07 (2026), month 12 and day 14.
    rankEntry += std::string(4 * 102, '0') + "04" "02" + Le32(300) + "8403" "ea07" "0c" "0e";
    // A member is 42 bytes: Ace padded from 3 to 32, then 10 bytes that include the level, 2d00 or
    // 45. The team detail puts two of them side by side and reads the second at + 42.
    const std::string member = "416365" + std::string(58, '0') + "01" "00" "2d00" "00" "01" "00000000";
    // A sign is 48 bytes: four numbers of four bytes and the name East padded to 32. Its small
    // numbers are full of zero bytes, so a codec that treated the record as text would cut it at
    // the first one.
    const std::string sign = Le32(1) + Le32(1300) + Le32(900) + Le32(1) + Gbk("East") + std::string(56, '0');
    // A match is 68 bytes, two halves of 34: one byte, a 32-byte name and a score. The case writes
    // it one match further on, at kFt + 68, and leaves the first match empty, so the read also
    // proves that an empty match keeps its place.
    std::string matches = "01" + Gbk("Dragons") + std::string(50, '0') + "02" "01" + Gbk("Tigers") + std::string(52, '0') + "01";
    // The own team shows how fixed slots set the offsets: a 32-byte name, one byte and five member
    // slots of 42 end at 32 + 1 + 210 = 243, where the next write goes although one slot is in
    // use. For the titles, f601 is 502 and f501 is 501, so the three ids read there cannot be
    // confused with their counts.
    return {
        {"1107 start", 1107, {{0, "00"}, {1, "0100"}, {kProgress, progress}, {kQuiz + L::QuizHeader::length, Le32(3600)}, {kQuiz + L::QuizHeader::fee, Le32(5000)}},
         {{kProgress + L::QuizProgress::questions, 2, 5}, {kProgress + L::QuizProgress::elapsed, 4, 30},
          {kProgress + L::QuizProgress::display3, 2, 3}, {kProgress + L::QuizProgress::competition, 4, 9},
          {kProgress + L::QuizProgress::stars + 3 + L::QuizStarUse::used, 1, -1}, {kQuiz + L::QuizHeader::fee, 4, 5000}}},
        {"1107 two-choice", 1107, {{0, "12"}, {1, Gbk("\xd0\xc4\xb6\xaf")}, {1 + 256, "02" + Gbk("\xd7\xf3")}, {1 + 257 + 64, Gbk("\xd3\xd2")}},
         {{kQuiz + L::QuizTwoChoice::question, 256, 0, "\xd0\xc4\xb6\xaf"}, {kQuiz + L::QuizTwoChoice::count, 1, 2},
          {kQuiz + L::QuizTwoChoice::options + 64 + L::QuizOption::text, 64, 0, "\xd3\xd2"}}},
        {"1110 ranking", 1110, {{0, "0600"}, {kPw + 5, "01" + rankEntry}},
         {{kPw + L::PWorldRanking::count, 1, 1}, {kPw + L::PWorldRanking::entries + L::PWorldRankEntry::members + L::PWorldRankMember::name, 24, 0, "\xca\xd8\xce\xc0\xbc\xd7"},
          {kPw + L::PWorldRanking::entries + L::PWorldRankEntry::members + L::PWorldRankMember::level, 2, 30},
          {kPw + L::PWorldRanking::entries + L::PWorldRankEntry::members + L::PWorldRankMember::family, 24, 0, "Lions"},
          {kPw + L::PWorldRanking::entries + L::PWorldRankEntry::grade, 1, 4}, {kPw + L::PWorldRanking::entries + L::PWorldRankEntry::seconds, 4, 300},
          {kPw + L::PWorldRanking::entries + L::PWorldRankEntry::score, 2, 900}, {kPw + L::PWorldRanking::entries + L::PWorldRankEntry::year, 2, 2026},
          {kPw + L::PWorldRanking::entries + L::PWorldRankEntry::day, 1, 14}}},
        {"1112 own team", 1112, {{0, "09"}, {kFt, Gbk("Dragons")}, {kFt + 32, "01" + member}, {kFt + 243, "0301" + Le32(120) + "02"}},
         {{kFt + L::OwnFightTeam::name, 32, 0, "Dragons"}, {kFt + L::OwnFightTeam::members + L::FtMember::name, 32, 0, "Ace"},
          {kFt + L::OwnFightTeam::members + L::FtMember::job, 1, 1}, {kFt + L::OwnFightTeam::members + L::FtMember::level, 2, 45},
          {kFt + L::OwnFightTeam::members + L::FtMember::profession, 1, 1}, {kFt + L::OwnFightTeam::points, 4, 120}, {kFt + L::OwnFightTeam::stage, 1, 2}}},
        {"1112 team detail", 1112, {{0, "08"}, {kFt, "02" + member + member}},
         {{kFt + L::FtTeamDetail::count, 1, 2}, {kFt + L::FtTeamDetail::members + 42 + L::FtMember::level, 2, 45}}},
        {"1112 bracket", 1112, {{0, "0d"}, {kFt + 68, matches}},
         {{kFt + L::FtFinal::matches + 68 + L::FtMatch::nameA, 32, 0, "Dragons"}, {kFt + L::FtFinal::matches + 68 + L::FtMatch::scoreA, 1, 2},
          {kFt + L::FtFinal::matches + 68 + L::FtMatch::nameB, 32, 0, "Tigers"}, {kFt + L::FtFinal::matches + 68 + L::FtMatch::scoreB, 1, 1}}},
        // The map signs' records hold zero bytes: they come through whole
        // (mode +1, count +3, 48-byte records from +4).
        {"28 map signs", 28, {{0, "08"}, {1, "01"}, {3, "02" + sign + sign}},
         {{1, 1, 1}, {3, 1, 2}, {4 + 48 + 4, 4, 1300}, {4 + 48 + 12, 4, 1}, {4 + 48 + 16, 32, 0, "East"}}},
        {"28 title lists", 28, {{0, "09"}, {kTitles, "0100" "f601" + Le32(1735787040) + "00"}, {kTitles + 114, "f501" "0100" "f501" + Le32(1735787040)}},
         {{kTitles + L::SvrTitleLists::honourCount, 2, 1}, {kTitles + L::SvrTitleLists::honours + L::TimedTitle::id, 2, 502},
          {kTitles + L::SvrTitleLists::honours + L::TimedTitle::expiry, 4, 1735787040}, {kTitles + L::SvrTitleLists::current, 2, 501},
          {kTitles + L::SvrTitleLists::attributeCount, 2, 1}, {kTitles + L::SvrTitleLists::attributes + L::TimedTitle::id, 2, 501}}},
    };
}

TEST_F(NamedFieldsTest, QuizRankingTeamAndTitleBlocksComeThroughByteForByteAndReadByName) {
    ExpectRecordsComeThrough(QuizRankingTeamAndTitleCases());
}

// A message-90 feature operation the description does not name keeps its
// raw block whole.
TEST_F(NamedFieldsTest, AnUndescribedMessage90OperationKeepsItsRawBlock) {
    const int size = ServerMessageMeta(90).RecordSize();
    for (int sub : {9, 12, 14, 18, 23, 24, 26}) {
        SCOPED_TRACE(sub);
        // rec stays zero apart from the bytes set below, and back begins as 0xCC so that a byte
        // left unwritten is seen.
        std::vector<uint8_t> rec(static_cast<size_t>(size), 0), wire(kServerMessageCapacity), back(static_cast<size_t>(size), 0xCC);
        rec[0] = static_cast<uint8_t>(sub);
        const int op = sub == 26 ? 1 + L::Svr90Circle::op : 1;  // the operation byte
        // None of the cases for these sub-types uses operation 200, so the codec has to fall back
        // to its raw block. The bytes behind it get their own index as value, which makes a byte
        // that moved by one place as visible as one that was lost.
        rec[static_cast<size_t>(op)] = 200;
        // The smallest raw block is the wardrobe's: 14 bytes after its result.
        for (int i = op + 1; i <= op + 1 + L::WardrobeRaw::bytes_count; ++i) rec[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        // The filled run ends at op + 1 + bytes_count and the rest of rec is zero, so one loop
        // serves all seven sub-types: what it writes fits the smallest of their raw blocks.
        const int n = EncodeServerMessage(90, wire.data(), static_cast<int>(wire.size()), rec.data(), size, 0);
        ASSERT_GT(n, 0);
        ASSERT_EQ(DecodeServerMessage(90, back.data(), size, wire.data(), n, 0), size);
        EXPECT_TRUE(back == rec);
    }
}

// A sub-type the description does not name travels as the raw block it was
// before (the union's default member); the shop's kinds without a list of
// their own carry the list of none.
TEST_F(NamedFieldsTest, AnUndescribedSubTypeKeepsItsRawBlock) {
    for (int id : {25, 36, 43, 100, 106, 1125}) {
        SCOPED_TRACE(id);
        const int size = ServerMessageMeta(id).RecordSize();
        // Filled with 0x11 from end to end, so the raw block must carry the whole body, its last
        // byte included. 0x11 also differs from the 0xCC that back starts with.
        std::vector<uint8_t> rec(static_cast<size_t>(size), 0x11), wire(kServerMessageCapacity), back(static_cast<size_t>(size), 0xCC);
        // The shop record starts with the four-byte npcId, so its selector is the kind behind it;
        // the other messages have theirs in the first byte.
        const int selector = id == 25 ? L::SvrShopList::kind : 0;
        rec[static_cast<size_t>(selector)] = id == 25 ? 8 : 200;
        const int n = EncodeServerMessage(id, wire.data(), static_cast<int>(wire.size()), rec.data(), size, 0);
        ASSERT_GT(n, 0);
        ASSERT_EQ(DecodeServerMessage(id, back.data(), size, wire.data(), n, 0), size);
        // The shop cannot come back equal: its kind 8 has no list, so the 0x11 bytes in the list's
        // place are not sent. It is checked field by field below.
        if (id != 25) {
            EXPECT_TRUE(back == rec);
            continue;
        }
        // The fields on both sides of the list must survive: npcId in front of it and taxRate
        // behind it, which also shows that the missing list did not shift the rest.
        EXPECT_EQ(ReadAt(back, L::SvrShopList::npcId, 4), 0x11111111);
        EXPECT_EQ(ReadAt(back, L::SvrShopList::taxRate, 2), 0x1111);
        size_t listed = 0;
        // Adds 1 for each non-zero byte between entries and taxRate. The sum must be 0, so the
        // decoder has to clear the list's bytes: neither the 0x11 that was sent nor the 0xCC
        // already in back may remain.
        for (int i = L::SvrShopList::entries; i < L::SvrShopList::taxRate; ++i) listed += back[static_cast<size_t>(i)] != 0;
        EXPECT_EQ(listed, 0u);
    }
}

// Message 45, the family message, by sub-type: the records the family,
// land-war, activity and stash scenarios send, written at the offsets the
// handlers read, come back byte for byte and read by name.
constexpr int k45 = L::SvrMessage45::data;
// The body is as large as its largest form, the war info of 50053 bytes, and the sub-type byte
// makes it one more. Shorter sub-types still travel in a record of this size.
static_assert(k45 == 1 && L::SvrMessage45::kSize == 1 + 50053);
// The family record is a chain of fixed tables. The info of 4560 bytes ends at 4565 with the
// member count, 300 members of 70 bytes run from 4567 to 25567, and there the ally count starts.
static_assert(k45 + L::FmMyFamily::memberCount == 4565 && k45 + L::FmMyFamily::members == 4567 && k45 + L::FmMyFamily::allyCount == 25567);
// Allies and hostiles have 50 links of 24 bytes each behind a four-byte count: 25571 + 1200 =
// 26771 and 26775 + 1200 = 27975. The position count is a single byte, so positions start at
// 27976.
static_assert(k45 + L::FmMyFamily::hostileCount == 26771 && k45 + L::FmMyFamily::positionCount == 27975 && k45 + L::FmMyFamily::positions == 27976);
static_assert(L::FmInfo::kSize == 4560 && L::FmMemberRecord::kSize == 70 && L::FmListEntry::kSize == 92 && L::FmLink::kSize == 24);
static_assert(L::FmPosition::kSize == 14 && L::FmInvitation::kSize == 397 && L::FmJoinRequest::kSize == 397);
static_assert(k45 + L::FmMembers::count == 25 && k45 + L::FmRelationAsk::family == 71 && k45 + L::FmRelations::hostiles == 1209);
// Votes are rows of 20 bytes from 3 on, a 16-byte family and a four-byte number; 20 rows end at
// 403, where fallback lies.
static_assert(k45 + L::FmLandVotes::fallback == 403 && k45 + L::FmRevenue::map1 == 46 && k45 + L::FmRevenue::map2 == 50);
static_assert(k45 + L::FpRegistration::limit == 22285 && L::LandInfo::kSize == 77 && L::LandFamilyCard::kSize == 63);
// An alliance is a two-byte count and 32 families of 24 bytes, 2 + 768 = 770. From 774 on, 64
// alliances take 49280 bytes and end at 50054, the end of the record.
static_assert(L::LandWarInfo::kSize == 50053 && k45 + L::LandWarInfo::alliances == 774 && L::LandAlliance::kSize == 770);
// The history is a four-byte count and 200 entries of 88 bytes, 4 + 17600 = 17604.
static_assert(L::LandHistory::kSize == 17604 && L::LandHistoryDetail::kSize == 3192 && k45 + L::LandSideChange::toFirst == 11);
static_assert(k45 + L::FmStash::data + L::FmStashUpdate::list == 1 + 40524 && k45 + L::FmStash::data + L::FmStashAsk::text == 1 + 13);

std::vector<Case> Cases45() {
    namespace M = L::FmMemberRecord;
    const int my = k45 + L::FmMyFamily::info, member0 = k45 + L::FmMyFamily::members;
    // A field update has a kind byte behind the sub-type. Kind 0 adds a field number before its
    // value, so 070003 is sub-type 7, kind 0, field 3, with the value from 3 on; field is where
    // the part after the kind begins and info where such a value does.
    const int field = k45 + L::FmFieldUpdate::data, info = field + L::FmInfoField::value;
    const int stash = k45 + L::FmStash::data, war = k45 + L::LandWarInfo::alliances;
    // The last family of the last alliance: 774 + 63 * 770 + 2 + 31 * 24 = 50030, and its 24 bytes
    // end at 50054, the end of the record. The war info case writes there to show that the nested
    // tables keep their full size.
    const int lastFamily = war + 63 * L::LandAlliance::kSize + L::LandAlliance::families + 31 * L::LandFamilyEntry::kSize;
    // Money takes eight bytes in the record, and the reads look at the lower four:
    // c0c62d0000000000 gives 3000000, and f9 followed by seven ff gives -7. The upper half is
    // covered by the whole-record comparison. The list is kept in a variable because the one-byte
    // sub-types are added to it below.
    std::vector<Case> cases = {
        {"45/0 my family", 45,
         {{5, Gbk("青龙")}, {25, Le32(1000)}, {44, Gbk("青锋")}, {341, "0800"}, {343, "00000100" + Le32(3)}, {4445, "c0c62d0000000000"},
          {4527, "3200"}, {4529, Gbk("紫烟")}, {4565, "0200"}, {4567, Gbk("青锋")}, {4567 + 35, Le32(50)}, {4567 + 40, "01"},
          {4567 + 41, Gbk("族长")}, {4567 + 57, Le32(1) + "01"}, {4567 + 66, Le32(9)}, {25567, Le32(1)}, {25571, Gbk("白虎")},
          {25571 + 16, Le32(50)}, {26771, Le32(1)}, {26775 + 20, Le32(6)}, {27975, "01"}, {27976, "03" + Gbk("护法")}, {27976 + 13, "03"}},
         {{my + L::FmInfo::name, 20, 0, "青龙"}, {my + L::FmInfo::createTime, 4, 1000}, {my + L::FmInfo::leader, 32, 0, "青锋"},
          {my + L::FmInfo::emblemLength, 2, 8}, {my + L::FmInfo::emblem + 4, 4, 3}, {my + L::FmInfo::money, 4, 3000000},
          {my + L::FmInfo::exState, 2, 0x32}, {my + L::FmInfo::successor, 32, 0, "紫烟"}, {k45 + L::FmMyFamily::memberCount, 2, 2},
          {member0 + M::contribution, 4, 50}, {member0 + M::position, 1, 1}, {member0 + M::posName, 16, 0, "族长"},
          {member0 + M::memberId, 4, 1}, {member0 + M::flags, 1, 1}, {member0 + M::key6, 4, 9},
          {k45 + L::FmMyFamily::allies + L::FmLink::createTime, 4, 50}, {k45 + L::FmMyFamily::hostiles + L::FmLink::familyId, 4, 6},
          {k45 + L::FmMyFamily::positions + L::FmPosition::name, 12, 0, "护法"}, {k45 + L::FmMyFamily::positions + L::FmPosition::rightLevel, 1, 3}}},
        {"45/1 invitation", 45, {{0, "01"}, {1, Gbk("族长乙")}, {33, "01"}, {72, Gbk("金乌")}},
         {{k45 + L::FmInvitation::inviter + M::name, 32, 0, "族长乙"}, {k45 + L::FmInvitation::inviter + M::profession, 1, 1},
          {k45 + L::FmInvitation::rest + 1, 16, 0, "金乌"}}},
        {"45/2 join request", 45, {{0, "02"}, {1, Gbk("新人丙")}, {71, Gbk("想加入")}},
         {{k45 + L::FmJoinRequest::asker + M::name, 32, 0, "新人丙"}, {k45 + L::FmJoinRequest::text, 256, 0, "想加入"}}},
        {"45/4 members", 45,
         {{0, "04"}, {25, "0200"}, {27, Gbk("丁一") + std::string(56, '0') + "03" + "0700" + Le32(5) + "04" + "0a" + Gbk("成员")},
          {27 + 57, Le32(4) + "0101"}, {27 + 66, Le32(12)}, {27 + 70, Gbk("石头")}},
         {{k45 + L::FmMembers::count, 2, 2}, {k45 + L::FmMembers::members + M::key5, 2, 7}, {k45 + L::FmMembers::members + M::level, 1, 4},
          {k45 + L::FmMembers::members + M::position, 1, 10}, {k45 + L::FmMembers::members + M::sex, 1, 1},
          {k45 + L::FmMembers::members + M::key6, 4, 12}, {k45 + L::FmMembers::members + 70 + M::name, 32, 0, "石头"}}},
        {"45/7 leader", 45, {{0, "07"}, {3, Gbk("青锋")}}, {{info + L::FmLeaderField::leader, 32, 0, "青锋"}}},
        {"45/7 grade", 45, {{0, "070001"}, {3, Le32(800) + "04" + Le32(5)}},
         {{info + L::FmGradeField::prestige, 4, 800}, {info + L::FmGradeField::level, 1, 4}, {info + L::FmGradeField::grade, 4, 5}}},
        {"45/7 logo", 45, {{0, "070003"}, {3, Gbk("同心同德")}}, {{info + L::FmLogoField::logo, 260, 0, "同心同德"}}},
        {"45/7 emblem", 45, {{0, "070004"}, {5, "00000100" + Le32(-1) + Le32(30)}}, {{info + L::FmEmblemField::emblem + 8, 4, 30}}},
        {"45/7 money", 45, {{0, "070005"}, {3, "c0c62d0000000000"}}, {{info + L::FmMoneyField::money, 4, 3000000}}},
        {"45/7 leaders", 45, {{0, "07000606"}, {5, Gbk("紫烟")}, {37, Gbk("青锋")}},
         {{info + L::FmLeadersField::exState, 1, 6}, {info + L::FmLeadersField::successor, 32, 0, "紫烟"}, {info + L::FmLeadersField::leader, 32, 0, "青锋"}}},
        {"45/7 house", 45, {{0, "07000901"}}, {{info + L::FmByteField::value, 1, 1}}},
        {"45/7 positions", 45, {{0, "070102"}, {3, "03" + Gbk("护法")}, {16, "03"}, {17, "04"}},
         {{field + L::FmPositions::count, 1, 2}, {field + L::FmPositions::positions + 14 + L::FmPosition::id, 1, 4}}},
        {"45/7 allies", 45, {{0, "07040100"}, {4, Gbk("朱雀")}, {20, Le32(70) + Le32(7)}},
         {{field + L::FmLinks::count, 2, 1}, {field + L::FmLinks::links + L::FmLink::name, 16, 0, "朱雀"}, {field + L::FmLinks::links + L::FmLink::familyId, 4, 7}}},
        {"45/8 ally question", 45, {{0, "08"}, {1, Gbk("盟使")}, {71, Gbk("朱雀")}, {87, Le32(70) + Le32(7)}},
         {{k45 + L::FmRelationAsk::asker + M::name, 32, 0, "盟使"}, {k45 + L::FmRelationAsk::family + L::FmLink::name, 16, 0, "朱雀"},
          {k45 + L::FmRelationAsk::family + L::FmLink::createTime, 4, 70}}},
        {"45/10 list page", 45,
         {{0, "0a0300"}, {5, "0200"}, {7, Gbk("白虎")}, {23, Le32(50) + Le32(5) + Le32(300) + "02" + Le32(1) + "1400"}, {79, "80841e0000000000"},
          {95, Le32(10)}, {99, Gbk("玄武")}},
         {{k45 + L::FmListPage::total, 2, 3}, {k45 + L::FmListPage::count, 2, 2}, {k45 + L::FmListPage::entries + L::FmListEntry::prestige, 4, 300},
          {k45 + L::FmListPage::entries + L::FmListEntry::level, 1, 2}, {k45 + L::FmListPage::entries + L::FmListEntry::memberCount, 2, 20},
          {k45 + L::FmListPage::entries + L::FmListEntry::money, 4, 2000000}, {k45 + L::FmListPage::entries + L::FmListEntry::popularity, 4, 10},
          {k45 + L::FmListPage::entries + 92 + L::FmListEntry::name, 16, 0, "玄武"}}},
        {"45/13 list entry", 45, {{0, "0d"}, {1, Gbk("金乌")}, {17, Le32(80) + Le32(8)}}, {{k45 + L::FmListEntry::familyId, 4, 8}}},
        {"45/12 list removal", 45, {{0, "0c0100"}, {3, Gbk("金乌")}, {19, Le32(80)}},
         {{k45 + L::FmListRemoval::count, 2, 1}, {k45 + L::FmListRemoval::links + L::FmLink::createTime, 4, 80}}},
        {"45/18 stash opened", 45, {{0, "1200"}, {2, Le32(70)}, {6, "09" + Le32(1000) + Le32(2000) + "01"}, {16, "01"}, {16 + 180, "7f"}},
         {{k45 + L::FmStash::npcId, 4, 70}, {stash + L::FmStashList::money, 4, 1000}, {stash + L::FmStashList::money2, 4, 2000},
          {stash + L::FmStashList::count, 1, 1}, {stash + L::FmStashList::entries + 180, 1, 127}}},
        {"45/18 stash changed", 45, {{0, "1201"}, {6, "01"}, {7, "00" + Le32(500) + Le32(600)}, {1 + 40524, "09" + Le32(1) + Le32(2)}},
         {{stash + L::FmStashUpdate::changeCount, 1, 1}, {stash + L::FmStashUpdate::changes + 1, 4, 500},
          {stash + L::FmStashUpdate::list + L::FmStashList::money2, 4, 2}}},
        {"45/18 stash question", 45, {{0, "1202"}, {14, Gbk("族长")}}, {{stash + L::FmStashAsk::text, 256, 0, "族长"}}},
        {"45/19 registration", 45, {{0, "130100"}, {3, Gbk("青锋")}, {21003, "0100"}, {21005, Gbk("青锋")}, {22285, "feff"}},
         {{k45 + L::FpRegistration::members + M::name, 32, 0, "青锋"}, {k45 + L::FpRegistration::names, 32, 0, "青锋"}, {k45 + L::FpRegistration::limit, 2, -2}}},
        {"45/20 relations", 45, {{0, "14"}, {1, Le32(1)}, {5, Gbk("白虎")}, {21, Le32(5)}, {1205, Le32(1)}, {1209, Gbk("玄武")}, {1225, Le32(60)}},
         {{k45 + L::FmRelations::allies + L::FmLink::createTime, 4, 5}, {k45 + L::FmRelations::hostileCount, 4, 1},
          {k45 + L::FmRelations::hostiles + L::FmLink::name, 16, 0, "玄武"}, {k45 + L::FmRelations::hostiles + L::FmLink::createTime, 4, 60}}},
        {"45/21 registered", 45, {{0, "150200"}, {3, Gbk("青锋")}, {35, Gbk("紫烟")}},
         {{k45 + L::FmRegistered::count, 2, 2}, {k45 + L::FmRegistered::names + 32, 32, 0, "紫烟"}}},
        {"45/23 house invitation", 45, {{0, "17"}, {1, Gbk("屋主")}}, {{k45 + L::FmHouseInvite::name, 32, 0, "屋主"}}},
        {"45/26 land votes", 45, {{0, "1a0100"}, {3, Gbk("青龙")}, {19, Le32(12)}, {403, Le32(-1)}},
         {{k45 + L::FmLandVotes::entries + L::FmLandVote::family, 16, 0, "青龙"}, {k45 + L::FmLandVotes::entries + L::FmLandVote::votes, 4, 12},
          {k45 + L::FmLandVotes::fallback, 4, -1}}},
        {"45/27 revenue", 45, {{0, "1b03010500"}, {5, "80841e0000000000"}, {37, "f9ffffffffffffff"}, {46, Le32(1) + Le32(2)}},
         {{k45 + L::FmRevenue::playerType, 1, 3}, {k45 + L::FmRevenue::extra, 1, 1}, {k45 + L::FmRevenue::taxRate, 2, 5},
          {k45 + L::FmRevenue::termTax, 4, 2000000}, {k45 + L::FmRevenue::privateMoney, 4, -7}, {k45 + L::FmRevenue::map2, 4, 2}}},
        {"45/31 lands", 45, {{0, "1f0200"}, {7, Le32(500)}, {15, Gbk("青龙")}, {31, Gbk("青锋")}, {63, "0200030001000003" "02" + Le32(1) + Le32(2)}, {3 + 77 + 64, "0200"}},
         {{k45 + L::LandList::lands + L::LandInfo::totalTax, 4, 500}, {k45 + L::LandList::lands + L::LandInfo::lord, 16, 0, "青龙"},
          {k45 + L::LandList::lands + L::LandInfo::leader, 32, 0, "青锋"}, {k45 + L::LandList::lands + L::LandInfo::total, 2, 3},
          {k45 + L::LandList::lands + L::LandInfo::landId, 2, 1}, {k45 + L::LandList::lands + L::LandInfo::level, 1, 3},
          {k45 + L::LandList::lands + L::LandInfo::cities, 1, 2}, {k45 + L::LandList::lands + L::LandInfo::city2, 4, 2},
          {k45 + L::LandList::lands + 77 + L::LandInfo::landId, 2, 2}}},
        {"45/33 entered", 45, {{0, "21"}, {4, "01" + Le32(11) + Le32(12) + Le32(21) + Le32(22)}},
         {{k45 + L::LandEnterResult::active, 1, 1}, {k45 + L::LandEnterResult::second, 4, 12}, {k45 + L::LandEnterResult::ownFirst, 4, 21}}},
        {"45/35 alliance card", 45, {{0, "230100" + Le32(55) + Le32(66)}, {11, Gbk("朱雀")}, {27, Gbk("族长丙")}, {59, "0504000c00"}},
         {{k45 + L::LandFamilyCard::second, 4, 66}, {k45 + L::LandFamilyCard::family, 16, 0, "朱雀"}, {k45 + L::LandFamilyCard::leader, 32, 0, "族长丙"},
          {k45 + L::LandFamilyCard::level, 1, 5}, {k45 + L::LandFamilyCard::online, 2, 4}, {k45 + L::LandFamilyCard::total, 2, 12}}},
        {"45/36 war info", 45,
         {{0, "2401000200"}, {5, Le32(9000) + Le32(7) + Gbk("青龙")}, {773, "02"}, {774, "0300" + Le32(0) + Le32(7) + Gbk("朱雀")},
          {774 + 770, "0400" + Le32(100)}, {lastFamily, Le32(5) + Le32(6) + Gbk("苍鹰")}},
         {{k45 + L::LandWarInfo::lordCount, 2, 2}, {k45 + L::LandWarInfo::lords + L::LandFamilyEntry::family, 16, 0, "青龙"},
          {k45 + L::LandWarInfo::allianceCount, 1, 2}, {war + L::LandAlliance::families + L::LandFamilyEntry::family, 16, 0, "朱雀"},
          {war + 770 + L::LandAlliance::count, 2, 4}, {war + 770 + L::LandAlliance::families + L::LandFamilyEntry::first, 4, 100},
          {lastFamily + L::LandFamilyEntry::second, 4, 6}, {lastFamily + L::LandFamilyEntry::family, 16, 0, "苍鹰"}}},
        {"45/40 history", 45, {{0, "28"}, {1, Le32(2) + Le32(31) + Le32(1700000000) + Gbk("龙城")}, {37, Gbk("青龙")}, {53, Gbk("白虎")}, {93, Le32(32)}},
         {{k45 + L::LandHistory::entries + L::LandHistoryEntry::time, 4, 1700000000}, {k45 + L::LandHistory::entries + L::LandHistoryEntry::land, 24, 0, "龙城"},
          {k45 + L::LandHistory::entries + L::LandHistoryEntry::challenger, 16, 0, "白虎"},
          {k45 + L::LandHistory::entries + 88 + L::LandHistoryEntry::historyId, 4, 32}}},
        {"45/41 history detail", 45,
         {{0, "29"}, {5, Le32(1700000000)}, {13, Gbk("龙城")}, {45, Gbk("白虎")}, {61, Gbk("青龙")}, {77, Gbk("青锋")}, {109, Le32(1) + Gbk("白虎")},
          {129, Gbk("虎王")}, {3185, Le32(40) + Le32(3)}},
         {{k45 + L::LandHistoryDetail::time, 4, 1700000000}, {k45 + L::LandHistoryDetail::winner, 16, 0, "白虎"},
          {k45 + L::LandHistoryDetail::lordLeader, 32, 0, "青锋"}, {k45 + L::LandHistoryDetail::attackers + L::LandAttacker::leader, 32, 0, "虎王"},
          {k45 + L::LandHistoryDetail::joined, 4, 40}, {k45 + L::LandHistoryDetail::deaths, 4, 3}}},
        {"45/42 enter question", 45, {{0, "2a0100"}}, {{k45 + L::LandEnterAsk::land, 2, 1}}},
        {"45/43 war state", 45, {{0, "2b010001" + Le32(11) + Le32(12)}},
         {{k45 + L::LandWarState::active, 1, 1}, {k45 + L::LandWarState::first, 4, 11}, {k45 + L::LandWarState::second, 4, 12}}},
        {"45/44 sides", 45, {{0, "2c"}, {3, Le32(1) + Le32(2) + Le32(11) + Le32(12)}},
         {{k45 + L::LandSideChange::fromSecond, 4, 2}, {k45 + L::LandSideChange::toSecond, 4, 12}}},
        {"45/45 wage book", 45, {{0, "2d0100"}, {3, "404b4c0000000000"}}, {{k45 + L::LandWageReset::amount, 4, 5000000}}},
    };
    // The one-byte results and flags.
    for (int sub : {22, 24, 25, 28, 29, 30, 32, 34, 46, 47}) {
        char hex[8];
        // Writes the sub-type in hex and then the code: 22 becomes "16fd", which is sub-type 22
        // with -3. The 0 in %02x matters, since Hex reads digits in pairs.
        std::snprintf(hex, sizeof hex, "%02xfd", sub);
        cases.push_back({"45 code", 45, {{0, hex}}, {{k45 + L::FmCode::code, 1, -3}}});
    }
    // Some of the sub-types above may be described by FmFlag and others by FmCode; as both keep
    // their byte at the same place, one read serves the whole loop.
    static_assert(L::FmCode::code == L::FmFlag::value);
    return cases;
}

TEST_F(NamedFieldsTest, FamilyMessageSubTypesComeThroughByteForByteAndReadByName) { ExpectRecordsComeThrough(Cases45()); }

// Sub-types without a body of their own (and ones not known), a field
// update of a kind or field not known and a stash operation not known keep
// the bytes they were sent, as the raw block did; the largest lists, every
// text at its widest, still fit one frame.
TEST_F(NamedFieldsTest, FamilyMessageKeepsUndescribedBlocksAndFitsAFrame) {
    const int size = ServerMessageMeta(45).RecordSize();
    // A record the description has no body for: the first bytes of the record are filled with
    // 0x11, then head, in hex, overwrites the start with the selectors.
    struct Raw {
        const char* name;
        std::string head;
        int bytes;  // from the start of the record
    };
    // The bytes to fill depend on how far the raw block reaches. An unknown sub-type or stash
    // operation carries the whole record, but an unknown field kind or info field carries just the
    // field update's block, so there the fill ends at k45 + kSize and the rest stays zero. A
    // longer fill could not come back whole.
    const Raw raws[] = {
        {"sub 6", "06", size}, {"sub 14", "0e", size}, {"sub 38", "26", size}, {"sub 200", "c8", size},
        {"field kind 9", "0709", k45 + L::FmFieldUpdate::kSize}, {"info field 8", "070008", k45 + L::FmFieldUpdate::kSize},
        {"stash operation 3", "1203", size},
    };
    for (const Raw& r : raws) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> rec(static_cast<size_t>(size), 0), wire(kServerMessageCapacity), back(static_cast<size_t>(size), 0xCC);
        std::memset(rec.data(), 0x11, static_cast<size_t>(r.bytes));
        const std::vector<uint8_t> head = Hex(r.head);
        // Must come after the fill, which would otherwise turn the selectors into 0x11.
        std::memcpy(rec.data(), head.data(), head.size());
        const int n = EncodeServerMessage(45, wire.data(), static_cast<int>(wire.size()), rec.data(), size, 0);
        ASSERT_GT(n, 0);
        ASSERT_EQ(DecodeServerMessage(45, back.data(), size, wire.data(), n, 0), size);
        EXPECT_TRUE(back == rec);
    }
    // Every name and text one byte short of its width.
    auto fill = [&](std::vector<uint8_t>& rec, int at, int width) { std::memset(rec.data() + at, 'x', static_cast<size_t>(width - 1)); };
    // A list filled with the widest texts it can hold. put writes the texts after sub has been
    // set, and the counts in the record stay zero, so the test also expects rows to travel that no
    // count announces.
    struct Full {
        const char* name;
        int sub;
        std::function<void(std::vector<uint8_t>&)> put;
    };
    // The lambdas hold fill by reference, so they can be called no later than the end of this
    // test. The literal strides 24, 70, 92 and 770 are the entry sizes pinned by the
    // static_asserts above; if one of those changes, these have to follow.
    const Full fulls[] = {
        {"war info", 36, [&](std::vector<uint8_t>& rec) {
             // fill writes width - 1 letters, 15 for a 16-byte name, and leaves the last byte zero
             // as the terminator.
             for (int i = 0; i < 32; ++i) fill(rec, k45 + L::LandWarInfo::lords + i * 24 + L::LandFamilyEntry::family, 16);
             // 64 alliances of 32 families make 2048 names, and with the 32 lords 2080. At 15
             // letters each that is 31200 bytes of text before lengths and numbers are added,
             // which makes this the record with the most names here.
             for (int a = 0; a < 64; ++a)
                 for (int i = 0; i < 32; ++i)
                     fill(rec, k45 + L::LandWarInfo::alliances + a * 770 + L::LandAlliance::families + i * 24 + L::LandFamilyEntry::family, 16);
         }},
        {"list removal", 12, [&](std::vector<uint8_t>& rec) {
             // The bound comes from the layout, so a list that grows is filled to its new end and
             // the frame limit below is tested against it.
             for (int i = 0; i < L::FmListRemoval::links_count; ++i) fill(rec, k45 + L::FmListRemoval::links + i * 24, 16);
         }},
        {"list page", 10, [&](std::vector<uint8_t>& rec) {
             for (int i = 0; i < L::FmListPage::entries_count; ++i) fill(rec, k45 + L::FmListPage::entries + i * 92, 16);
         }},
        {"my family", 0, [&](std::vector<uint8_t>& rec) {
             // 300 is the number of member slots between the offsets 4567 and 25567. Each gets its
             // two texts, 31 and 15 letters long.
             for (int i = 0; i < 300; ++i) {
                 fill(rec, k45 + L::FmMyFamily::members + i * 70 + L::FmMemberRecord::name, 32);
                 fill(rec, k45 + L::FmMyFamily::members + i * 70 + L::FmMemberRecord::posName, 16);
             }
             // The longest single text of the family record, 259 letters and a terminator.
             fill(rec, k45 + L::FmMyFamily::info + L::FmInfo::logo, 260);
         }},
    };
    for (const Full& f : fulls) {
        SCOPED_TRACE(f.name);
        std::vector<uint8_t> rec(static_cast<size_t>(size), 0), wire(kServerMessageCapacity), back(static_cast<size_t>(size), 0xCC);
        rec[0] = static_cast<uint8_t>(f.sub);
        f.put(rec);
        const int n = EncodeServerMessage(45, wire.data(), static_cast<int>(wire.size()), rec.data(), size, 0);
        ASSERT_GT(n, 0);
        // The frame stores its length in 16 bits, so a longer message could not state its own
        // size. The bound of 65520 stays a little below the largest such number, 65535.
        EXPECT_LT(n, 0xFFF0);
        ASSERT_EQ(DecodeServerMessage(45, back.data(), size, wire.data(), n, 0), size);
        // Shows that nothing was shortened to meet the limit: each letter and each terminator must
        // come back in place.
        EXPECT_TRUE(back == rec);
    }
}

}  // namespace
