// The main player's own look after the item changes of message 23, on a
// game data over the demo tables with the real wardrobe: what he wears
// shows at once with its souls, what the wardrobe shows stays over what the
// worn items' pass leaves, the wardrobe item he wears turns the suit look
// off, and each wardrobe-bar entry applies the look again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "features/base/feature_modules.h"
#include "features/social/magic_store.h"
#include "gfx/avatar_sprite.h"
#include "net/world/item_msgs.h"
#include "net/world/item_records.h"
#include "ov_cs_layout.h"
#include "tests/core/core_test_util.h"
#include "tests/features/feature_msg_fixture.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/effect/timed_objects.h"
#include "world/item/item.h"
#include "world/item/item_container.h"

namespace ownlook {

namespace fs = std::filesystem;
using worldmsg::Body;

// A costume (of the demo's costume ids) whose look, in this case's table, is
// the effect suit of pair A.
constexpr int kPairACostume = 10147, kPairALook = 28997;

class OwnLook : public featuretest::FeatureMsgTest {
protected:
    // The demo's cap and clothes costumes and the pair-A costume, a table
    // made by the table tool in the case's own resbin.
    void PrepareGameFolder(const fs::path& dir) override {
        const fs::path demo = fs::read_symlink(dir / "resbin");
        fs::remove(dir / "resbin");
        fs::create_directories(dir / "resbin");
        for (const auto& e : fs::directory_iterator(demo)) fs::create_symlink(e.path(), dir / "resbin" / e.path().filename());
        const fs::path source = dir / "ov_avatararm.tsv", out = dir / "resbin/ov_avatararm.bin";
        std::ofstream(source) << "id\tpart\tlook\tweapon_look\n10143\t2\t2001\t0\n10145\t8\t2003\t0\n"
                              << kPairACostume << "\t8\t" << kPairALook << "\t0\n";
        fs::remove(out);
        ASSERT_EQ(coretest::RunTool("yxtable", "write " + coretest::Q(yxtest::SourceDir() / "content/tables/ov_avatararm.schema") +
                                                   " " + coretest::Q(source) + " " + coretest::Q(out)),
                  0);
    }
    void SetUp() override {
        FeatureMsgTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(InstallModules({&store}));
        ASSERT_EQ(Features().GetAvatarArmValue(kPairACostume), kPairALook);
        me->SetProfession(1);
        me->SetGender(1);
    }
    static int Rec(int i) { return ov_cs::SvrItemChanges::records + i * kItemChangeRecordSize; }
    // Message 23 with one record of full items (slot, item id) of the type.
    void Worn(int type, const std::vector<std::pair<int, int>>& items) {
        Body b(ov_cs::SvrItemChanges::kSize);
        b.U8(1, 1).U8(Rec(0), type).U8(Rec(0) + 1, static_cast<int>(items.size()));
        for (size_t i = 0; i < items.size(); ++i) {
            const int at = Rec(0) + 2 + static_cast<int>(i) * itemrec::kFullSize;
            b.U8(at, items[i].first).U16(at + 1, items[i].second);
        }
        Send(23, b);
    }
    // Message 23 with one record of the type holding short items or the
    // 3-byte bar entries.
    void Records(int type, const std::vector<std::vector<int>>& entries, int size) {
        Body b(ov_cs::SvrItemChanges::kSize);
        b.U8(1, 1).U8(Rec(0), type).U8(Rec(0) + 1, static_cast<int>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            const int at = Rec(0) + 2 + static_cast<int>(i) * size;
            const std::vector<int>& e = entries[i];
            if (size == itemrec::kShortSize) {
                b.U8(at, e[0]).U16(at + 1, e[1]).I32(at + 7, 1);
            } else {
                for (size_t k = 0; k < e.size(); ++k) b.U8(at + static_cast<int>(k), e[k] & 0xFF);
            }
        }
        Send(23, b);
    }
    std::string Effect(int slot) const {
        const TimedSceneObject* o = me->GetEffectSlot(slot);
        return o ? o->name : std::string();
    }
    // The part a player shows for an item in a slot, as any player's look shows it.
    int PartFor(int slot, int item, int part) {
        auto* ref = static_cast<PlayerActor*>(g_pActorMgr->CreateActor(9001, kActorPlayer, 141, 0, 0));
        if (!ref) return -1;
        ref->SetGender(1);
        ref->AvatarChange(slot, item, 0);
        const int id = ref->GetSprite()->GetPartId(part);
        g_pActorMgr->RemoveActor(9001);
        return id;
    }

    MagicStore store;
};

// A new weapon in the worn set shows at once, without the state change the
// server may send later; a soul item worn plays its effect; the title stays.
TEST_F(OwnLook, TheWornSetShowsItsNewWeaponAndSoulsAtOnceAndKeepsTheTitle) {
    me->SetTitleName("侠士");
    Worn(4, {{3, 1001}});
    const int wooden = PartFor(3, 1001, 6), bronze = PartFor(3, 1002, 6);
    ASSERT_GT(wooden, 0);
    ASSERT_NE(wooden, bronze);
    EXPECT_EQ(me->GetSprite()->GetPartId(6), wooden);
    Worn(4, {{3, 1002}});
    EXPECT_EQ(me->GetSprite()->GetPartId(6), bronze);
    // The flame glove soul in the glove slot: its effect plays.
    Worn(4, {{3, 1002}, {5, 29835}});
    EXPECT_EQ(Effect(kSlotGloveSoul), "TFX9700.eff");
    EXPECT_EQ(me->Soul(kSoulGlove).itemId, 29835);
    EXPECT_STREQ(me->GetTitleName(), "侠士");
    // The sets' own type takes the same road: the wooden sword again, the
    // glove taken off.
    Worn(30, {{3, 1001}, {5, 0}});
    EXPECT_EQ(me->GetSprite()->GetPartId(6), wooden);
    EXPECT_EQ(Effect(kSlotGloveSoul), "");
    EXPECT_STREQ(me->GetTitleName(), "侠士");
}

// The wardrobe shows the effect suit on the clothes: the worn items' pass,
// which finds no worn item of pair A, does not leave it off.
TEST_F(OwnLook, WhatTheWardrobeShowsStaysOverTheWornItemsPass) {
    me->SetWardrobeItem(2, kPairACostume);
    Worn(30, {{3, 1001}, {7, 2002}});
    EXPECT_EQ(Effect(kSlotWeaponAFront), "TFX9605.eff");
    EXPECT_EQ(Effect(kSlotWeaponABack), "TFX9607.eff");
    Worn(4, {{3, 1002}, {7, 2002}});
    EXPECT_EQ(Effect(kSlotWeaponAFront), "TFX9605.eff");
    // Without the wardrobe's look, pair A goes.
    me->SetWardrobeItem(2, -1);
    Worn(4, {{3, 1002}, {7, 2002}});
    EXPECT_EQ(Effect(kSlotWeaponAFront), "");
}

// Type 38: the item of the record is the wardrobe item the player wears;
// with the wardrobe's look mode off, the suit look gives way to it.
TEST_F(OwnLook, TheWardrobeItemOfType38EndsTheSuitLook) {
    // The demo's suit: the silk clothes with the leather cap.
    Worn(4, {{7, 2003}, {1, 2001}});
    ASSERT_EQ(me->GetSuitLookBody(), 2863);
    Records(38, {{0, 3329}}, itemrec::kShortSize);
    EXPECT_EQ(me->GetLookItemInUse(), 3329);
    EXPECT_EQ(me->GetSuitLookBody(), 0);
    ASSERT_NE(C(56).GetAt(0), nullptr);
    EXPECT_EQ(C(56).GetAt(0)->id, 3329);
    // Taken off: the suit look comes back.
    Records(38, {{0, 0}}, itemrec::kShortSize);
    EXPECT_EQ(me->GetLookItemInUse(), 0);
    EXPECT_EQ(me->GetSuitLookBody(), 2863);
}

// Each entry of a wardrobe bar (types 34 and 35) applies the player's own
// look again.
TEST_F(OwnLook, EachWardrobeBarEntryAppliesTheOwnLookAgain) {
    Worn(4, {{3, 1001}});
    const int wooden = me->GetSprite()->GetPartId(6);
    ASSERT_GT(wooden, 0);
    for (int type : {34, 35}) {
        me->AvatarChange(3, 0, 0);
        ASSERT_EQ(me->GetSprite()->GetPartId(6), 0);
        Records(type, {{0, 0xFF, 0}}, 3);  // bar slot 0 emptied
        EXPECT_EQ(me->GetSprite()->GetPartId(6), wooden) << type;
    }
}

}  // namespace ownlook
