// The character page's player view and points, and the pet page's view of
// the selected pet, on a main player in the world.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "core/byte_reader.h"
#include "gameapi/pages/pages.h"
#include "net/world/pet_records.h"
#include "tests/gameapi/pages/page_events.h"
#include "world/item/item.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/rpg_state.h"

namespace apitest {
namespace {

// Supplies the cap on fruit points that the pet page quotes in its texts, with a different number
// for each answer so a test can tell which one was asked for.
class PetFeatures : public SlotFeatures {
public:
    // The love-fruit text shows 40 and the text for holy state 2 shows 120. The 50 shown for state
    // 1 is neither of these, so it does not come from this hook.
    int32_t GetPetFruitMaxPoints(bool holy) override { return holy ? 120 : 40; }
};

// Runs the pages' Lua calls against a main player and keeps what they cause: requests in the
// base's list, UI events in pageEvents. The tests set attributes by number and read them back by
// name through the Lua views.
class CharacterPagesTest : public SlotsTest {
protected:
    void SetUp() override {
        SlotsTest::SetUp();
        SetWorldFeatures(&pets);
        SetGameEventSink(&pageEvents);
        // The view is fetched once and kept as a Lua global. Tests change the player afterwards
        // and still read through it, so it has to look values up at each access.
        Run("info = GetMainPlayerInfo()");
    }
    // Taking also empties the record, so a check for no event sees only what happened since the
    // previous take.
    std::string TakeFired() { return pageEvents.Take(); }
    std::string Call(const std::string& expr) {
        Run("r = " + expr);
        return Global("r");
    }
    std::string Type(const std::string& expr) { return Call("type(" + expr + ")"); }
    // Points requests: (type, points) pairs of request 19.
    std::vector<std::pair<int, int>> SentPoints() {
        // The record starts with a 16-bit count, low byte first, followed by four-byte entries of
        // type and points. The second loop condition keeps reads inside 16 bytes: entry 2 ends at
        // byte 13, entry 3 would end at byte 17, so at most three pairs are read whatever the
        // count says.
        std::vector<std::pair<int, int>> out;
        for (const SentRequest& r : requests) {
            if (r.id != 19) continue;
            const int n = r.U8(0) | r.U8(1) << 8;
            for (int i = 0; i < n && 2 + 4 * i + 3 < 16; ++i)
                out.push_back({r.U8(2 + 4 * i) | r.U8(3 + 4 * i) << 8, r.U8(4 + 4 * i) | r.U8(5 + 4 * i) << 8});
        }
        return out;
    }
    // A pet in slot 0 of the pet bag, selected, with the record's bytes set.
    uint8_t* GivePet(int prefix, const char* nick) {
        CItem* pet = Give(24, 0, kPetItemId);
        EXPECT_NE(pet, nullptr);
        // Byte 0 is the tag 3 and the pet record follows it, hence the 1 + on the offsets. The
        // zeroed rest also ends the nickname, which is copied without its terminator.
        uint8_t tagged[1 + petrec::kSize] = {3};
        tagged[1 + petrec::kPrefix] = static_cast<uint8_t>(prefix);
        std::memcpy(tagged + 1 + petrec::kName, nick, std::strlen(nick));
        pet->SetAttribs(tagged, sizeof tagged);
        g_pItemMgr->SelectPet(0);
        // The pointer is to the record itself, past the tag, so callers index it with the plain
        // petrec offsets and their writes show in the pet view at once.
        return pet->MutableAttribs();
    }

    // Both are registered by address in SetUp, so they must be members and not locals there.
    PetFeatures pets;
    PageEvents pageEvents;
};

// Attribute 45 holds the free points and 1 is STR. A write is a change and not a new value: with 5
// real STR, writing 3 gives 8. The cases share one preview, so their order matters.
TEST_F(CharacterPagesTest, WritesMoveFreePointsIntoThePreview) {
    me->Attrib().SetValue(45, 10);
    me->Attrib().SetValue(1, 5);
    struct Case {
        const char* write;
        const char* str;
        const char* points;
        bool fires;
    } kCases[] = {
        {"info.STR = 3", "8", "7", true},
        {"info.STR = -4", "8", "7", false},        // STR would fall below its real value
        {"info.LUK = 1", "8", "7", false},         // not distributable
        {"info.name = 'x'", "8", "7", false},
        {"info.STR = 2147483647", "8", "7", false},  // more than the free points, in any width
        {"info.STR = -2147483648", "8", "7", false},
        {"info.STR = 7.9", "15", "0", true},      // truncated: the last 7 points
        {"info.STR = 1", "15", "0", false},
        {"info.STR = -7", "8", "7", true},        // given back
    };
    for (const Case& c : kCases) {
        Run(c.write);
        EXPECT_EQ(Call("info.STR"), c.str) << c.write;
        EXPECT_EQ(Call("info.POINTS"), c.points) << c.write;
        // The event must come exactly when the preview changed; a refused write stays silent.
        EXPECT_EQ(TakeFired().find("1124 ") != std::string::npos, c.fires) << c.write;
    }
    // The halves follow the preview's own STR (3 points: 1 each of attack).
    EXPECT_EQ(me->SecondAttrib().GetValue(1), 3);
    EXPECT_EQ(me->SecondAttrib().GetValue(29), 1);
    EXPECT_EQ(me->SecondAttrib().GetValue(31), 1);
    // Spent points are kept as a negative number in the preview, so the page shows 10 + (-3) = 7.
    EXPECT_EQ(me->SecondAttrib().GetValue(45), -3);
}

// Points travel as 16-bit numbers, so 65535 is the most one attribute can hold in the preview,
// however many points are free.
TEST_F(CharacterPagesTest, APreviewThatWouldNotFitTheRequestIsRefused) {
    me->Attrib().SetValue(45, 100000);
    Run("info.INT = 65536");
    EXPECT_EQ(me->SecondAttrib().GetValue(3), 0);
    Run("info.INT = 65535");
    EXPECT_EQ(me->SecondAttrib().GetValue(3), 65535);
    // Half of 65535, rounded down.
    EXPECT_EQ(me->SecondAttrib().GetValue(15), 32767);
    // 34465 points are still free, but one more would make 65536.
    Run("info.INT = 1");
    EXPECT_EQ(me->SecondAttrib().GetValue(3), 65535);
}

// Each split must use up the free points with none lost to rounding: 7 points become 4 and 3.
TEST_F(CharacterPagesTest, TheRecommendedSplitByProfession) {
    struct Case {
        int profession, base, free;
        std::vector<std::pair<int, int>> preview;  // (type, points)
    } kCases[] = {
        {7, 0, 10, {{1, 2}, {7, 2}, {5, 6}}},
        {1, 0, 10, {{1, 5}, {5, 5}}},
        {5, 0, 7, {{3, 4}, {61, 3}}},
        {0, 9, 10, {{5, 2}, {3, 2}, {61, 6}}},  // the base line while the current one is 0
    };
    for (const Case& c : kCases) {
        // Without this the points spent by the previous case would still count against the new
        // free points.
        me->SecondAttrib().Clear();
        me->SetProfession(c.profession);
        me->SetBaseProfession(c.base);
        me->Attrib().SetValue(45, c.free);
        Run("DistributePoints()");
        EXPECT_NE(TakeFired().find("1124 "), std::string::npos) << c.profession;
        int used = 0;
        for (auto [type, points] : c.preview) {
            EXPECT_EQ(me->SecondAttrib().GetValue(type), points) << c.profession << " type " << type;
            used += points;
        }
        EXPECT_EQ(me->SecondAttrib().GetValue(45), -c.free);
        EXPECT_EQ(used, c.free);
        EXPECT_EQ(Call("info.POINTS"), "0");
    }
    // Professions 0 and 0 have no row: nothing changes, nothing is told.
    me->SetProfession(0);
    me->SetBaseProfession(0);
    Run("DistributePoints()");
    // The 2 is left from the last case in the table, which shows that the preview was not even
    // cleared.
    EXPECT_EQ(me->SecondAttrib().GetValue(3), 2);
    EXPECT_EQ(TakeFired(), "");
}

// The writes come as SPI, STR, DEX, but the request lists them by rising type: 1, 9, 61.
// Confirming with false drops the preview, sends nothing and still tells the page.
TEST_F(CharacterPagesTest, ConfirmingSendsThePreviewInAttributeOrderAndEmptiesIt) {
    me->Attrib().SetValue(45, 10);
    Run("info.SPI = 2 info.STR = 3 info.DEX = 1");
    Run("ConfirmUsePoints(false)");
    EXPECT_TRUE(SentPoints().empty());
    EXPECT_EQ(Call("info.POINTS"), "10");
    EXPECT_NE(TakeFired().find("1124 "), std::string::npos);
    Run("info.SPI = 2 info.STR = 3 info.DEX = 1");
    Run("ConfirmUsePoints(true)");
    EXPECT_EQ(SentPoints(), (std::vector<std::pair<int, int>>{{1, 3}, {9, 1}, {61, 2}}));
    EXPECT_EQ(me->SecondAttrib().GetValue(1), 0);
    EXPECT_EQ(me->SecondAttrib().GetValue(45), 0);
    // An unconfirmed preview is dropped when the player shows up again.
    Run("info.STR = 4");
    // The real attributes never changed here, so dropping the 4 previewed points brings the count
    // from 6 back to 10.
    me->HandleEvent(kEventShowUp, 0, 0);
    EXPECT_EQ(Call("info.POINTS"), "10");
}

TEST_F(CharacterPagesTest, DerivedCombatValues) {
    struct Case {
        int interval;
        const char* value;
        // The Lua type is checked as well, because the number 2 and the text "2" look the same
        // once read back. The value is 1000 / interval: 400 gives 2.5 as text, 500 the number 2.
        // An interval of 5 would give 200 but stops at 99.0, and 0 reads 1 with no division.
        const char* type;
    } kSpeeds[] = {{400, "2.5", "string"}, {500, "2", "number"}, {5, "99.0", "string"}, {0, "1", "number"}};
    for (const Case& c : kSpeeds) {
        me->Attrib().SetValue(26, c.interval);
        EXPECT_EQ(Call("info.sec_aspd"), c.value) << c.interval;
        EXPECT_EQ(Type("info.sec_aspd"), c.type) << c.interval;
    }
    // Absorption: a share of the resistance falls with level, the
    // multiplier's share stops at 75 before its additions.
    me->Attrib().SetValue(42, 72);  // d = 2: 0.31 of the resistance
    me->Attrib().SetValue(124, 5000);
    me->Attrib().SetValue(128, 3);
    me->Attrib().SetValue(130, 4);
    // 0.31 x 5000 = 1550, plus the 3 from attribute 128.
    EXPECT_EQ(Call("info.sec_hurtabsorb_add"), "1553");
    // The share stops at 75, then the 4 from attribute 130 goes on top.
    EXPECT_EQ(Call("info.sec_hurtabsorb_mul"), "79");
    me->Attrib().SetValue(125, 100);
    EXPECT_EQ(Call("info.sec_mhurtabsorb_add"), "110");  // (1.2 - 0.1) x 100
    EXPECT_EQ(Call("info.sec_mhurtabsorb_mul"), "4");
    // Critical: 5 plus the shares, kept within 5..95.
    const std::pair<int, const char*> kCritical[] = {{0, "5"}, {1000, "15"}, {2000000000, "95"}, {-2000000000, "5"}};
    for (auto [rate, want] : kCritical) {
        // A rate of 1000 adds 10 to the base of 5; the two huge rates check both ends of the
        // range.
        me->Attrib().SetValue(23, rate);
        EXPECT_EQ(Call("info.sec_critical"), want) << rate;
    }
    me->Attrib().SetValue(126, 2000000000);
    EXPECT_EQ(Call("info.sec_finalhit"), "2000000000");
    me->Attrib().SetValue(128, 2147483647);
    EXPECT_EQ(Call("info.sec_hurtabsorb_add"), "2147483647");  // saturated, never wrapped
}

TEST_F(CharacterPagesTest, ThePetViewReadsTheSelectedPet) {
    EXPECT_EQ(Call("GetMainPetInfo()"), "nil");
    uint8_t* r = GivePet(7, "小白");
    Run("pet = GetMainPetInfo()");
    EXPECT_EQ(Call("pet.name"), "普通的小白");
    EXPECT_EQ(Call("pet.prename"), "普通的");
    EXPECT_EQ(Call("pet.nickname"), "小白");
    r[petrec::kPrefix] = 2;
    EXPECT_EQ(Call("pet.prename"), "追风的");
    // The pair is stored high byte first, 1 x 256 + 4 = 260, and the second byte adds 2 x 256, so
    // STR reads 772.
    r[petrec::kPairs] = 1;  // STR 256 + 4 from the pair, and a second byte of 2
    r[petrec::kPairs + 1] = 4;
    r[petrec::kSecondBytes] = 2;
    EXPECT_EQ(Call("pet.STR"), std::to_string(2 * 256 + 260));
    // Free points are stored low byte first, unlike the pair above: 5 + 1 x 256 = 261.
    r[petrec::kFreePoints] = 5;
    r[petrec::kFreePoints + 1] = 1;
    EXPECT_EQ(Call("pet.POINTS"), "261");
    r[petrec::kHunger] = 80;
    EXPECT_EQ(Call("pet.STARVE"), "80");
    // This value comes from the item manager and not from the pet's record.
    g_pItemMgr->petValue = 33;
    EXPECT_EQ(Call("pet.EXPUP"), "33");
    // Without its actor in view the hide states read 0.
    EXPECT_EQ(Call("pet.IsNotHide"), "0");
    EXPECT_EQ(Call("pet.IsNotHideOpen"), "0");
    // Arousal: whole stars only, at most 127 of them (254 bytes).
    const std::pair<int, size_t> kStars[] = {{0, 0}, {3, 3}, {200, 127}};
    for (auto [count, stars] : kStars) {
        r[petrec::kArousal] = static_cast<uint8_t>(count);
        EXPECT_EQ(Call("pet.arousal"), ArousalStars(static_cast<int>(stars))) << count;
        // string.len counts bytes, and each star takes two.
        EXPECT_EQ(Call("string.len(pet.arousal)"), std::to_string(2 * stars)) << count;
    }
    // A view taken before the selection changes reads the new pet.
    CItem* other = Give(24, 1, kPetItemId);
    uint8_t tagged[1 + petrec::kSize] = {3};
    // The length 4 fits a source encoding with two bytes per character, such as GBK. The prefix
    // byte stays 0, which gives the other first half of the name below.
    std::memcpy(tagged + 1 + petrec::kName, "阿黄", 4);
    other->SetAttribs(tagged, sizeof tagged);
    g_pItemMgr->SelectPet(1);
    EXPECT_EQ(Call("pet.name"), "野蛮的阿黄");
    g_pItemMgr->SelectPet(-1);
    EXPECT_EQ(Call("pet.name"), "nil");
}

TEST_F(CharacterPagesTest, ThePetsFruitPoints) {
    uint8_t* r = GivePet(0, "a");
    bytes::StoreLe16(r + petrec::kLoveFruit, 12);
    bytes::StoreLe16(r + petrec::kHolyFruit, 9);
    Run("pet = GetMainPetInfo()");
    EXPECT_EQ(Call("pet.loveppPoint"), "最多加成 40 个自由点数，已成功使用宠爱PP果增加 12 点自由点");
    // The holy state picks the sentence, while the 9 points come from the same record field in
    // states 1 and 2.
    const std::pair<int, const char*> kHoly[] = {
        {0, " "},
        {1, "宠物已圣化，最多加成 50 个自由点数，已成功使用圣化PP果增加 9 点自由点"},
        {2, "宠物已黄金圣化，最多加成 120 个自由点数，已成功使用圣化PP果增加 9 点自由点"},
        {3, ""},
    };
    for (auto [state, want] : kHoly) {
        r[petrec::kHolyState] = static_cast<uint8_t>(state);
        EXPECT_EQ(Call("pet.holyppPoint"), want) << state;
    }
}

// The written 99 does not turn into 99 requests: VIT causes a single one, and LUK and name cause
// none.
TEST_F(CharacterPagesTest, PetWritesAskTheServerForOnePoint) {
    GivePet(5, "b");
    Run("pet = GetMainPetInfo() pet.VIT = 99 pet.LUK = 1 pet.name = 'x'");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, 43);
    EXPECT_EQ(requests[0].U8(0), 2);
    EXPECT_EQ(requests[0].U8(3), 5);
    // A limit of 101 does not stick and reads back as 10, while 3 is kept as given.
    Run("SetPetMaxNumInView(101) n1 = GetPetMaxNumInView() SetPetMaxNumInView(3) n2 = GetPetMaxNumInView()");
    EXPECT_EQ(Global("n1"), "10");
    EXPECT_EQ(Global("n2"), "3");
}

}  // namespace
}  // namespace apitest
